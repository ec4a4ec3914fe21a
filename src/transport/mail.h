#pragma once
// T_MailNews and T_Mail: the RFC 5322 message writer, and the mail it
// delivers through T_SMTP.
#include <string>
#include <vector>

#include "transport/composed_mail.h"

namespace qc::transport {

class T_SMTP;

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
    std::vector<std::string> ComposedLines;

    // Composes Body and delivers the mail: the news writer leaves the
    // composed message in ComposedLines.
    virtual void Execute();

    // Whether the mail can be composed and delivered at all.
    virtual bool deliverable() const { return true; }
    // The mail with `body` as its body (moved, not copied): the header of the
    // fields above, with the lines ComposedLines holds after the Subject, an
    // empty line, then the body.
    virtual TComposedMail compose(std::vector<std::string>&& body);
    // Hands the composed mail on; after an error the mail still holds its lines.
    virtual void deliver(TComposedMail& mail);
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
    // Adds the To and CC lines and the envelope: the sender SMTP names, else
    // Sender, else From; the recipients, the CC and the BCC.
    TComposedMail compose(std::vector<std::string>&& body) override;
    // Sends the mail through SMTP.
    void deliver(TComposedMail& mail) override;
};

}  // namespace qc::transport
