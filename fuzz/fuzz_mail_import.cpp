// The import of senders from saved mail on arbitrary bytes: one entry per
// From line, none holding a line end; an unsubscribe reply's sender is one
// address that a list takes back as itself.
#include "addresses/address_entry.h"
#include "addresses/do_not_mail.h"
#include "addresses/mail_import.h"
#include "addresses/unsubscribe_reply.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    const std::string_view text = bytes(data, size);
    const auto entries = qc::addresses::fromLineEntries(text);
    check(entries.size() <= size / 5, "more entries than From lines could give");
    for (const auto& e : entries)
        check(e.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "entry holds a line end",
              e);
    (void)qc::addresses::decodeHeaderText(text);
    if (const auto sender = qc::addresses::unsubscribeSender(text)) {
        const auto addresses = qc::addresses::EntryAddresses(*sender);
        check(addresses.size() == 1 && qc::addresses::IsMailAddress(addresses.front().mail),
              "the sender is not one address", *sender);
        const qc::addresses::DoNotMailList list({*sender});
        check(list.holdsEntry(*sender), "the list does not hold the sender it took", *sender);
    }
    return 0;
}
