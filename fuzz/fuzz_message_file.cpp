// The message file reader (LoadMessage's file) on arbitrary bytes: it never
// fails, keeps to its counts, and a document it read, written and read again,
// is the same document.
#include "fuzz_support.h"
#include "message/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    const auto doc = qc::message::readMessageFile(scratchFile("fuzz.qcm", bytes(data, size)));
    check(doc.body.size() <= static_cast<std::size_t>(qc::message::kMaxMessageCount),
          "body count past the cap");
    check(doc.attachments.size() <= static_cast<std::size_t>(qc::message::kMaxMessageCount),
          "attachment count past the cap");
    const std::string again = scratchDir() + "/again.qcm";
    std::remove(again.c_str());
    qc::message::writeMessageFile(again, doc);
    const auto back = qc::message::readMessageFile(again);
    check(back.subject == doc.subject, "subject changed on save and load", doc.subject);
    check(back.body == doc.body, "body changed on save and load");
    check(back.attachments == doc.attachments, "attachments changed on save and load");
    return 0;
}
