#include "sending/connection_test.h"

#include "sending/compose.h"
#include "sending/connection_trust.h"

namespace qc::sending {

void passwordFrom(transport::T_SMTP& smtp, Credentials* credentials) {
    smtp.OnPassword = [&smtp, credentials] {
        return credentials ? credentials->forLogin(smtp.User, smtp.Hostname) : std::string();
    };
    if (credentials && credentials->token)
        smtp.OnToken = [&smtp, credentials](bool fresh) { return credentials->token(smtp.User, fresh); };
    smtp.OnLoginEnd = [&smtp, credentials](bool taken, const std::string& reply) {
        if (!credentials) return;
        if (taken)
            credentials->loginTaken(smtp.User, smtp.Hostname);
        else
            credentials->loginRefused(smtp.User, smtp.Hostname, reply);
    };
}

void passwordOnWindow(transport::T_SMTP& smtp, Credentials* credentials, MailWorker& worker) {
    passwordFrom(smtp, credentials);
    smtp.OnPassword = [&worker, ask = std::move(smtp.OnPassword)] {
        std::string password;
        worker.onWindow([&] { password = ask(); });
        return password;
    };
    if (smtp.OnToken)
        smtp.OnToken = [&worker, ask = std::move(smtp.OnToken)](bool fresh) {
            std::string token;
            worker.onWindow([&] { token = ask(fresh); });
            return token;
        };
    smtp.OnLoginEnd = [&worker, tell = std::move(smtp.OnLoginEnd)](bool taken, const std::string& reply) {
        worker.onWindow([&] { tell(taken, reply); });
    };
}

std::string testConnection(transport::T_SMTP& smtp) {
    smtp.openSession();
    const std::string protection = protectionText(smtp);
    smtp.quit();
    const std::string login = !smtp.loggedIn()  ? "no login"
                              : smtp.TokenLogin ? "signed in as " + smtp.User + " (OAuth2)"
                                                : "logged in as " + smtp.User;
    return "Connection to " + smtp.serverName() + " works: " + protection + ", " + login + ".";
}

ConnectionTest::ConnectionTest(const SettingsView& settings, Credentials* credentials)
    : settings_(settings), credentials_(credentials), worker_([this] { wait_.wake(); }) {
    passwordOnWindow(smtp_, credentials_, worker_);
}

ConnectionTest::~ConnectionTest() {
    smtp_.abort();
}

std::optional<std::string> ConnectionTest::run() {
    cancelled_ = false;
    smtp_.resetAbort();
    // Read on the window's thread; the worker has nothing of the page.
    applyServerSettings(smtp_, settings_);
    std::string report;
    const MailWorker::Ticket ticket = worker_.start([this, &report] {
        try {
            report = testConnection(smtp_);
        } catch (...) {
            smtp_.Disconnect();
            throw;
        }
    });
    WhileOnWire whileOnWire;
    whileOnWire.whenQuitting = [this] { cancel(); };
    wait_.untilEnded(worker_, whileOnWire, ticket);
    const std::exception_ptr error = worker_.error(ticket);
    // A cancelled test's error is the cancel's doing.
    if (cancelled_) return std::nullopt;
    if (error) std::rethrow_exception(error);
    return report;
}

void ConnectionTest::cancel() {
    cancelled_ = true;
    smtp_.abort();
}

}  // namespace qc::sending
