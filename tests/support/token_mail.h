#pragma once
// One mail of Ann's sent with a login by token, the trace of its dialogue
// kept: what the token login tests share.
#include <exception>
#include <string>

#include "transport/tcpip.h"

namespace qc::test {

struct TokenMail {
    transport::T_SMTP smtp;
    transport::T_Mail mail;
    std::string trace;

    TokenMail(const std::string& user, std::function<std::string(bool)> tokens) {
        mail.SMTP = &smtp;
        mail.From = "Ann <" + user + ">";
        mail.Recipients = {"bob@example.org"};
        mail.Subject = "Signed in";
        mail.Body = {"Hi Bob"};
        smtp.User = user;
        smtp.TokenLogin = true;
        smtp.OnToken = std::move(tokens);
        smtp.OnTrace = [this](const std::string& s, transport::TTraceLevel) { trace += s + "\n"; };
    }
    // The error of sending it to the server, empty when it went; the connection closes.
    std::string errorOfSending(const std::string& hostname) {
        smtp.Hostname = hostname;
        std::string error;
        try {
            mail.Execute();
        } catch (const std::exception& e) {
            error = e.what();
        }
        smtp.Disconnect();
        return error;
    }
};

}  // namespace qc::test
