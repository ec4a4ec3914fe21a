// The MIME writer and the message writer fed with arbitrary body lines, header
// values and file names: the mail stays well formed. Every line within 998
// characters and free of CR and LF; exactly the header fields the mail is
// given; the boundary only where a part begins or the body ends; and the parts
// decode to what was given.
#include <algorithm>

#include "common/list_file.h"
#include "fuzz_support.h"
#include "transport/address_header.h"
#include "transport/tcpip.h"

namespace {

using namespace qc::fuzz;
using namespace qc::transport;

// Sends nothing: the mail is read where the message writer keeps it.
class CaptureSmtp : public T_SMTP {
public:
    void Execute() override {}
};

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// A file name the file system can hold: no "/" or NUL, at most 255 bytes.
std::string storableName(std::string_view from) {
    std::string name;
    for (char c : from)
        if (c != '/' && c != '\0') name += c;
    name = name.substr(0, 255);
    if (name.empty() || name == "." || name == "..") name = "a.txt";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScopedMachine fixed(Machine{[] { return std::int64_t{946631045}; }, [] { return -60; },
                                             [] { return std::string("pc1.x.y"); },
                                             [] { return IpAddress{0x0501A8C0u}; }});
    // from, recipient, subject, sender, reply-to, organization, file name, file bytes, body
    auto f = fields(bytes(data, size), 9);
    // No reader of the program hands on a NUL (the list and INI readers end
    // the text there, edits cannot hold one); file bytes may be anything.
    for (std::size_t i = 0; i < f.size(); ++i)
        if (i != 7) f[i].erase(std::remove(f[i].begin(), f[i].end(), '\0'), f[i].end());
    // An address field of more than 900 characters names no address a server
    // takes; such a value without blanks cannot be folded to fit a line.
    for (int i : {0, 1, 3, 4}) f[i] = f[i].substr(0, 900);
    const std::string fileName = storableName(f[6]);
    const std::string path = scratchFile(fileName, f[7]);

    CaptureSmtp smtp;
    T_Mail mail;
    T_Mime mime;
    mail.SMTP = &smtp;
    mime.Mail = &mail;
    mail.From = f[0].empty() ? "a@x.y" : f[0];
    mail.Recipients = {f[1].empty() ? "b@x.y" : f[1]};
    mail.Subject = f[2];
    mail.Sender = f[3];
    mail.ReplyTo = f[4];
    mail.Header = {"X-Priority: 3", "Organization: " + f[5]};
    mail.Body = qc::parseListText(f[8]);
    // A line break that reached a body line some other way must not end it.
    if (!mail.Body.empty()) mail.Body.back() += f[5];
    mime.AddAttachment(path);
    std::remove(path.c_str());
    mime.Execute();

    const std::vector<std::string> lines = messageLines(mail.lastMail().message);
    for (const auto& line : lines) {
        check(line.size() <= 998, "line longer than 998 characters", line);
        check(line.find_first_of("\r\n") == std::string::npos, "line holds a CR or LF", line);
        check(line.find('\0') == std::string::npos, "line holds a NUL", line);
    }
    const auto end = std::find(lines.begin(), lines.end(), std::string());
    check(end != lines.end(), "no end of the header");
    std::vector<std::string> fieldNames;
    for (auto it = lines.begin(); it != end; ++it) {
        if (it->front() == ' ' || it->front() == '\t') {
            check(it != lines.begin(), "header starts with a continuation");
            continue;
        }
        const auto colon = it->find(':');
        check(colon != std::string::npos && colon > 0, "header line without a field name", *it);
        fieldNames.push_back(it->substr(0, colon));
    }
    std::vector<std::string> want = {"From", "Message-ID", "Date", "Subject", "To"};
    if (!mail.Sender.empty()) want.push_back("Sender");
    if (!mail.ReplyTo.empty()) want.push_back("Reply-To");
    for (const char* n :
         {"X-Priority", "Organization", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"})
        want.push_back(n);
    check(fieldNames == want, "header fields other than the mail's own", f[2]);

    // The boundary begins each part and ends the body, and stands nowhere else.
    const std::string delimiter = "--" + mime.Boundary;
    std::size_t opens = 0, closes = 0;
    for (auto it = end; it != lines.end(); ++it) {
        if (*it == delimiter)
            ++opens;
        else if (*it == delimiter + "--")
            ++closes;
        else
            check(!startsWith(*it, delimiter), "boundary inside a part", *it);
    }
    const std::size_t parts = 1 + (mail.Body.empty() ? 0 : 1);
    check(opens == parts && closes == 1 && lines.back() == delimiter + "--", "parts and boundaries disagree");

    // The file part decodes to the file's bytes.
    std::vector<std::string> encoded;
    auto it = std::find(end, lines.end(), delimiter);
    it = std::find(it, lines.end(), std::string());
    for (++it; it != lines.end() && !it->empty(); ++it) encoded.push_back(*it);
    check(decode_base64(encoded) == f[7], "file part decodes to other bytes");
    check(mail.lastMail().envelopeRecipients == headerAddresses(mail.Recipients.front()),
          "envelope recipients changed");
    return 0;
}
