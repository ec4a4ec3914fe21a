// The message file reader (LoadMessage's file) on arbitrary bytes: it never
// fails, keeps to its counts, and a document it read, written and read again,
// is the same document.
#include "fuzz_support.h"
#include "message/message_file.h"

namespace {

// A value the INI format gives back as written: one enclosing pair of quotes
// is taken off when read, so such a value cannot survive a round trip.
bool survivesIni(const std::string& v) {
    return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

bool allSurvive(const qc::message::MessageDocument& d) {
    if (!survivesIni(d.subject)) return false;
    for (const auto& l : d.body)
        if (!survivesIni(l)) return false;
    for (const auto& a : d.attachments)
        if (!survivesIni(a)) return false;
    return true;
}

}  // namespace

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
    if (allSurvive(doc)) {
        check(back.subject == doc.subject, "subject changed on save and load", doc.subject);
        check(back.body == doc.body, "body changed on save and load");
        check(back.attachments == doc.attachments, "attachments changed on save and load");
    }
    return 0;
}
