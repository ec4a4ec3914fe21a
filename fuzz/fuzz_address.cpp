// The address entry functions, ReplaceAll, ExpandMacros and the reading of
// address fields on arbitrary texts: none fails or runs without end, an
// address read from a field holds an "@", and every address of an entry goes
// into a field that reads back as exactly that address.
#include "addresses/address_entry.h"
#include "config/setting_names.h"
#include "fuzz_support.h"
#include "sending/macros.h"
#include "support/fake_settings.h"
#include "transport/address_header.h"
#include "transport/ascii_domain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    using namespace qc::addresses;
    auto f = fields(bytes(data, size), 5);  // entry, find, replacement, text, default name
    const std::string& entry = f[0];

    (void)EntryName(entry, f[4]);
    (void)EntryMail(entry);
    (void)AddressKey(entry);
    (void)LooksLikeAddress(entry);
    check(trimBlanks(entry).size() <= entry.size(), "trim grew the text");

    if (f[1].size() <= 8 && f[2].size() <= 64 && f[3].size() <= 4096) {
        const std::string replaced = ReplaceAll(f[3], f[1], f[2]);
        // Where a replacement can grow the text without end, ReplaceAll stops
        // at a limit of growth, so only shrinking or equal replacements must leave none.
        if (!f[1].empty() && f[2].find(f[1]) == std::string::npos && f[2].size() <= f[1].size())
            check(replaced.find(f[1]) == std::string::npos, "ReplaceAll left an occurrence", f[3]);
        qc::test::FakeSettings settings;
        settings.values = {
            {qc::setting::Macro::ToName.name, f[1]},     {qc::setting::Macro::ToMail.name, "{tm}"},
            {qc::setting::Macro::FromName.name, f[2]},   {qc::setting::Macro::FromMail.name, "{fm}"},
            {qc::setting::Macro::Organization.name, ""}, {qc::setting::Macro::ReplyTo.name, "{r}"},
            {qc::setting::Macro::Sender.name, "{s}"},    {qc::setting::Macro::ToDefault.name, f[4]},
            {qc::setting::Mail::FromName.name, f[2]},    {qc::setting::Mail::FromMail.name, f[4]},
            {qc::setting::Mail::ReplyTo.name, f[1]},     {qc::setting::Mail::Sender.name, ""}};
        (void)qc::sending::ExpandMacros(f[3], entry, settings);
    }

    for (const std::string& a : qc::transport::headerAddresses(entry))
        check(a.find('@') != std::string::npos, "address without @", a);
    (void)FaultyAddress(entry);
    for (const EntryAddress& a : EntryAddresses(entry)) {
        if (!IsMailAddress(a.mail)) continue;
        const auto read =
            qc::transport::headerAddresses(qc::transport::mailboxText(a.name.value_or(""), a.mail));
        check(read.size() == 1 && read[0] == qc::transport::asciiDomain(a.mail),
              "a mailbox read back otherwise", a.mail);
    }
    return 0;
}
