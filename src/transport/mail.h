#pragma once
// T_MailNews and T_Mail: the RFC 5322 header writer, and the mail it
// delivers through T_SMTP.
#include <cstdint>
#include <string>
#include <vector>

#include "transport/mime.h"
#include "transport/mime_part.h"

namespace qc::transport {

class T_SMTP;

// The fields of a mail's header as their values, before any is written.
struct MailHeader {
    std::string from;
    std::string subject;
    // Lines already written ("Newsgroups: x"), which follow the Subject.
    std::vector<std::string> written;
    std::vector<std::string> to;
    std::vector<std::string> cc;
    // One placeholder To line in place of the recipients.
    bool discloseReceipts = false;
    std::string sender;
    std::string references;
    std::string replyTo;
    // Whole extra header lines ("X-Priority: 3"), written after the fixed ones.
    std::vector<std::string> extra;
};

// The header writer: From, a Message-ID of its own, the Date of now, Subject,
// the written lines, To and CC, Sender, References, Reply-To, then the extra
// lines, in that order; empty fields are left out.
std::vector<HeaderField> headerFields(const MailHeader& header, std::int64_t now);

// The mail with `content` as its body: the header's fields in front of the
// content's own (MIME-Version, Content-Type), and the envelope from the
// header's addresses: the first of Sender, else of From; every address of To,
// CC and the blind copies.
ComposedMail composedMail(const MailHeader& header, MimePart content,
                          const std::vector<std::string>& bcc = {});

// A message without MIME: its lines as they stand.
MimePart plainContent(std::vector<std::string> lines);

class T_MailNews {
public:
    virtual ~T_MailNews() = default;

    std::string Sender;
    std::string From;
    std::vector<std::string> Body;
    // Whole extra header lines ("X-Priority: 3"), written after the fixed ones.
    std::vector<std::string> Header;
    std::string Subject;
    std::string References;
    std::string ReplyTo;
    // Lines written into the header after the Subject; after a mail is
    // delivered, the news writer leaves the whole message here.
    std::vector<std::string> ComposedLines;

    // Composes Body and delivers the mail.
    virtual void Execute();

    // Whether the mail can be composed and delivered at all.
    virtual bool deliverable() const { return true; }
    // This component's fields as a header.
    virtual MailHeader header() const;
    // The mail with `content` as its body.
    virtual ComposedMail compose(MimePart content);
    // Hands the composed mail on: the news writer writes its lines into ComposedLines.
    virtual void deliver(const ComposedMail& mail);
    // Composes the mail around the content and delivers it.
    void deliverContent(MimePart content);
    // The same for a MIME writer's parts, with this mail's Body as their text.
    void deliverParts(MailContent parts, const std::string& boundary);
    // The mail last composed, delivered or not, until the next.
    const ComposedMail& lastMail() const { return lastMail_; }

private:
    ComposedMail lastMail_;
};

class T_Mail : public T_MailNews {
public:
    T_SMTP* SMTP = nullptr;
    bool Disclose_Receipts = false;
    std::vector<std::string> Recipients;
    std::vector<std::string> CC;
    std::vector<std::string> BCC;

    // Composes the mail and delivers it through SMTP; nothing without SMTP,
    // a recipient or a From.
    void Execute() override;

    bool deliverable() const override;
    MailHeader header() const override;
    ComposedMail compose(MimePart content) override;
    // Sends the mail through SMTP.
    void deliver(const ComposedMail& mail) override;
};

}  // namespace qc::transport
