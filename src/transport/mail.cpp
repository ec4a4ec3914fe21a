// The RFC 5322 header writer and the mail components around it.
#include "transport/mail.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "transport/address_header.h"
#include "transport/ip_misc.h"
#include "transport/mail_header.h"
#include "transport/smtp.h"

namespace qc::transport {

namespace {

// "<seconds.count.random@domain>": unique for every mail (RFC 5322 3.6.4)
// however many go out in one second, and always with a domain, the host's
// fully qualified name, else the domain of the From address, else the
// address literal of this host.
std::string messageId(std::int64_t now, std::string_view from) {
    static std::atomic<std::uint64_t> sent{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string host = my_hostname();
    std::string domain = greetingName(host, my_ip_address());
    if (!isFullyQualified(host)) {
        const std::vector<std::string> addresses = headerAddresses(from);
        const std::string fromDomain =
            addresses.empty() ? std::string() : addresses.front().substr(addresses.front().rfind('@') + 1);
        if (isFullyQualified(fromDomain)) domain = fromDomain;
    }
    char unique[40];
    std::snprintf(unique, sizeof unique, ".%llu.%016llX@", static_cast<unsigned long long>(++sent),
                  static_cast<unsigned long long>(random()));
    return "<" + std::to_string(now) + unique + headerSafe(domain) + ">";
}

using Kind = HeaderField::Kind;

}  // namespace

std::vector<HeaderField> headerFields(const MailHeader& header, std::int64_t now) {
    std::vector<HeaderField> fields;
    fields.push_back({"From", header.from, Kind::Address});
    fields.push_back({"Message-ID", messageId(now, header.from), Kind::AsIs});
    fields.push_back({"Date", internet_date(now), Kind::AsIs});
    fields.push_back({"Subject", header.subject, Kind::Text});
    for (const std::string& line : header.written) fields.push_back({{}, line, Kind::Line});
    if (header.discloseReceipts)
        fields.push_back({"To", "disclosed recipients list", Kind::AsIs});
    else
        for (const std::string& to : header.to) fields.push_back({"To", to, Kind::Address});
    for (const std::string& cc : header.cc) fields.push_back({"CC", cc, Kind::Address});
    if (!header.sender.empty()) fields.push_back({"Sender", header.sender, Kind::Address});
    if (!header.references.empty()) fields.push_back({"References", header.references, Kind::Text});
    if (!header.replyTo.empty()) fields.push_back({"Reply-To", header.replyTo, Kind::Address});
    for (const std::string& line : header.extra) fields.push_back({{}, line, Kind::Line});
    return fields;
}

ComposedMail composedMail(const MailHeader& header, MimePart content, const std::vector<std::string>& bcc) {
    ComposedMail mail;
    std::vector<HeaderField> fields = headerFields(header, localNow());
    fields.insert(fields.end(), std::make_move_iterator(content.headers.begin()),
                  std::make_move_iterator(content.headers.end()));
    mail.message = std::move(content);
    mail.message.headers = std::move(fields);
    // The envelope reads its fields as the header does.
    const std::vector<std::string> senders =
        headerAddresses(header.sender.empty() ? header.from : header.sender);
    if (!senders.empty()) mail.envelopeSender = senders.front();
    for (const auto* list : {&header.to, &header.cc, &bcc})
        for (const std::string& field : *list)
            for (std::string& address : headerAddresses(field))
                mail.envelopeRecipients.push_back(std::move(address));
    return mail;
}

MimePart plainContent(std::vector<std::string> lines) {
    MimePart part;
    part.encoding = BodyEncoding::AsIs;
    part.lines = std::move(lines);
    return part;
}

MailHeader T_MailNews::header() const {
    MailHeader fields;
    fields.from = From;
    fields.subject = Subject;
    fields.written = ComposedLines;
    fields.sender = Sender;
    fields.references = References;
    fields.replyTo = ReplyTo;
    fields.extra = Header;
    return fields;
}

ComposedMail T_MailNews::compose(MimePart content) {
    ComposedMail mail = composedMail(header(), std::move(content));
    ComposedLines.clear();
    return mail;
}

void T_MailNews::deliver(const ComposedMail& mail) {
    ComposedLines = messageLines(mail.message);
}

void T_MailNews::deliverContent(MimePart content) {
    lastMail_ = compose(std::move(content));
    deliver(lastMail_);
}

void T_MailNews::deliverParts(MailContent parts, const std::string& boundary) {
    parts.text = Body;
    deliverContent(mimeContent(std::move(parts), boundary));
}

void T_MailNews::Execute() {
    deliverContent(plainContent(Body));
}

bool T_Mail::deliverable() const {
    return SMTP && !Recipients.empty() && !From.empty();
}

MailHeader T_Mail::header() const {
    MailHeader fields = T_MailNews::header();
    fields.to = Recipients;
    fields.cc = CC;
    fields.discloseReceipts = Disclose_Receipts;
    return fields;
}

ComposedMail T_Mail::compose(MimePart content) {
    ComposedMail mail = composedMail(header(), std::move(content), BCC);
    ComposedLines.clear();
    return mail;
}

void T_Mail::deliver(const ComposedMail& mail) {
    SMTP->send(mail);
}

void T_Mail::Execute() {
    if (!deliverable()) return;
    deliverContent(plainContent(Body));
}

}  // namespace qc::transport
