// The RFC 822 message writer: header and body lines of one mail.
#include "transport/mail.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <random>

#include "transport/address_header.h"
#include "transport/mail_header.h"
#include "transport/scope_end.h"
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

}  // namespace

void T_MailNews::Execute() {
    TComposedMail mail = compose(std::vector<std::string>(Body));
    deliver(mail);
}

TComposedMail T_MailNews::compose(std::vector<std::string>&& body) {
    const std::int64_t now = localNow();
    std::vector<std::string> lines;
    appendHeader(lines, "From", From, HeaderKind::Address);
    lines.push_back("Message-ID: " + messageId(now, From));
    lines.push_back("Date: " + internet_date(now));
    appendHeader(lines, "Subject", Subject, HeaderKind::Text);
    // Lines already composed (the To and CC lines) follow the Subject.
    for (auto& line : ComposedLines) lines.push_back(std::move(line));
    ComposedLines.clear();
    if (!Sender.empty()) appendHeader(lines, "Sender", Sender, HeaderKind::Address);
    if (!References.empty()) appendHeader(lines, "References", References, HeaderKind::Text);
    if (!ReplyTo.empty()) appendHeader(lines, "Reply-To", ReplyTo, HeaderKind::Address);
    for (const auto& line : Header) appendHeaderLine(lines, line);
    lines.emplace_back();
    // The header goes in front of the body lines, in their list: a large
    // body's lines are moved once, never copied.
    TComposedMail mail;
    mail.Lines = std::move(body);
    mail.Lines.insert(mail.Lines.begin(), std::make_move_iterator(lines.begin()),
                      std::make_move_iterator(lines.end()));
    return mail;
}

void T_MailNews::deliver(TComposedMail& mail) {
    ComposedLines = std::move(mail.Lines);
    mail.Lines.clear();
}

bool T_Mail::deliverable() const {
    return SMTP && !Recipients.empty() && !From.empty();
}

TComposedMail T_Mail::compose(std::vector<std::string>&& body) {
    const AtScopeEnd reset([&] { ComposedLines.clear(); });
    if (Disclose_Receipts) {
        ComposedLines.push_back("To: disclosed recipients list");
    } else {
        for (const auto& recipient : Recipients)
            appendHeader(ComposedLines, "To", recipient, HeaderKind::Address);
    }
    std::vector<std::string> envelope = Recipients;
    for (const auto& entry : CC) {
        appendHeader(ComposedLines, "CC", entry, HeaderKind::Address);
        envelope.push_back(entry);
    }
    envelope.insert(envelope.end(), BCC.begin(), BCC.end());
    TComposedMail mail = T_MailNews::compose(std::move(body));
    // The SMTP component's own envelope sender, when it has one, wins as it sends.
    mail.EnvelopeSender = Sender.empty() ? From : Sender;
    mail.EnvelopeRecipients = std::move(envelope);
    return mail;
}

void T_Mail::deliver(TComposedMail& mail) {
    SMTP->send(mail);
}

void T_Mail::Execute() {
    if (!deliverable()) return;
    TComposedMail mail = compose(std::vector<std::string>(Body));
    deliver(mail);
}

}  // namespace qc::transport
