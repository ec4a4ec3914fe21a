#pragma once
// T_MailNews and T_Mail: the RFC 5322 message writer, and the mail it
// delivers through T_SMTP.
#include <string>
#include <vector>

namespace qc::transport {

class T_SMTP;
class T_Mime;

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

    // Appends the composed message to ComposedLines.
    virtual void Execute();

protected:
    // Where the composed message stands after Execute.
    virtual std::vector<std::string>& ComposedMessage() { return ComposedLines; }

private:
    friend class T_Mime;
    // The MIME writer lends its multipart body: composing moves the lines
    // instead of copying them, and the writer puts back what it needs.
    bool bodyLent_ = false;
};

class T_Mail : public T_MailNews {
public:
    T_SMTP* SMTP = nullptr;
    bool Disclose_Receipts = false;
    std::vector<std::string> Recipients;
    std::vector<std::string> CC;
    std::vector<std::string> BCC;

    // Composes the mail and delivers it through SMTP.
    void Execute() override;

protected:
    std::vector<std::string>& ComposedMessage() override;
};

}  // namespace qc::transport
