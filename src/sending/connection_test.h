#pragma once
// "Test connection" on the Mail Sending page: the session steps every mail
// takes (connect, greeting, TLS, login), then QUIT. They run on a thread of
// their own while the window serves its events, so that the window answers a
// blocked port or a silent server and Cancel ends the test at once.
#include <optional>
#include <string>

#include "common/credentials.h"
#include "common/views.h"
#include "sending/mail_wait.h"
#include "sending/mail_worker.h"
#include "transport/tcpip.h"

namespace qc::sending {

// Hands the login the password that credentials know or ask for, and tells
// them whether the server took it; and the token of the sign-in with the
// provider.
void passwordFrom(transport::T_SMTP& smtp, Credentials* credentials);
// The same from a task of the worker: the keyring and the question belong to
// the window's thread, so the login asks there.
void passwordOnWindow(transport::T_SMTP& smtp, Credentials* credentials, MailWorker& worker);

// The session steps on the SMTP component set up for the server, and the
// report: "Connection to smtp.x.y:587 works: TLS 1.3, logged in as ann.".
// The transport's errors go to the caller.
std::string testConnection(transport::T_SMTP& smtp);

class ConnectionTest {
public:
    ConnectionTest(const SettingsView& settings, Credentials* credentials);
    // A test still running is cancelled.
    ~ConnectionTest();
    ConnectionTest(const ConnectionTest&) = delete;
    ConnectionTest& operator=(const ConnectionTest&) = delete;

    // On the window's thread: the test with the settings as they are now,
    // serving the window's events until it ends; its report, or nothing when
    // it was cancelled. Its error goes to the caller.
    std::optional<std::string> run();
    // From the window while run waits: the connection ends at once.
    void cancel();

private:
    const SettingsView& settings_;
    Credentials* credentials_;
    transport::T_SMTP smtp_;
    bool cancelled_ = false;
    MailWait wait_;
    // Declared after what its tasks use, so that it ends first.
    MailWorker worker_;
};

}  // namespace qc::sending
