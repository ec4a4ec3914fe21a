// A mail through a real STARTTLS server (aiosmtpd) that takes only a token
// login, after signing in with either flow against the mock provider. No
// token shows in the trace, the error texts or the files the mail left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "signin/device_flow.h"
#include "signin/sign_in_error.h"
#include "signin/sign_in_fixture.h"
#include "support/smtp_real_server.h"
#include "support/token_mail.h"

namespace qc::signin {
namespace {

using ::testing::HasSubstr;

class SendWithToken : public SignInFixture {
protected:
    test::IssuedCertificate serverCert = ca.issue("smtp", {"IP:127.0.0.1"});

    // Needs a started provider, since both URLs come from it. The callback does nothing because
    // the mock's scripted answers, not a person entering the code, decide when the token comes.
    Tokens signInOnDevice() {
        DeviceFlow flow(QUrl(provider->url("/devicecode")), QUrl(provider->url("/token")),
                        {"quillcast-test", {}}, "mail");
        // Shrinks the flow's second to a millisecond, so the polling intervals pass without real
        // waiting. It has to be set before run().
        flow.second = std::chrono::milliseconds(1);
        return flow.run([](const DeviceCode&) {});
    }
    // Every file under the folder, read whole.
    static QString filesUnder(const std::string& folder) {
        QString all;
        for (QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            // A file that cannot be opened adds nothing to the text. Bytes that are not valid
            // UTF-8 are replaced in the conversion, but a plain ASCII token stays findable.
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
};

// Each case signs in, sends one mail through a server of its own, compares the session and the
// token requests, and then searches what was left behind for secrets.
TEST_F(SendWithToken, MailGoesThroughTokenLogin) {
    test::TrustedCertificates trusted(ca.certFile());
    struct Case {
        const char* name;
        QStringList providerOptions;
        std::vector<std::string> serverOptions;
        bool onDevice;
        const char* session;  // empty: the mail does not go
        const char* error;
        // The grant types the token endpoint saw, in order, so an extra or a missing refresh fails
        // the case.
        QStringList tokenRequests;
    };
    // With both mechanisms on offer OAUTHBEARER is used, as the refused-token case shows. The
    // device case lists its grant type twice: one poll is told to wait, the next gets the token. A
    // life of 30 seconds is too short to begin a session with, so a refresh comes before the
    // login; the revoked case needs that same option, since a lasting token would be used without
    // a refresh. The tenant case expects no refresh, because a new token would not help.
    const std::vector<Case> cases = {
        {"XOAUTH2 only", {}, {"--only", "XOAUTH2"}, false, "tls XOAUTH2", "", {"authorization_code"}},
        {"OAUTHBEARER only",
         {},
         {"--only", "OAUTHBEARER"},
         false,
         "tls OAUTHBEARER",
         "",
         {"authorization_code"}},
        {"device flow",
         {"--device", "authorization_pending"},
         {"--only", "XOAUTH2"},
         true,
         "tls XOAUTH2",
         "",
         {"urn:ietf:params:oauth:grant-type:device_code", "urn:ietf:params:oauth:grant-type:device_code"}},
        {"refused token, fresh one taken",
         {},
         {"--refuse-token-once"},
         false,
         "tls OAUTHBEARER",
         "",
         {"authorization_code", "refresh_token"}},
        {"expiring token refreshed first",
         {"--expires", "30"},
         {"--only", "XOAUTH2"},
         false,
         "tls XOAUTH2",
         "",
         {"authorization_code", "refresh_token"}},
        {"revoked sign-in",
         {"--expires", "30", "--revoked"},
         {},
         false,
         "",
         "sign in again",
         {"authorization_code", "refresh_token"}},
        {"tenant allows no SMTP login",
         {},
         {"--tenant-disabled"},
         false,
         "",
         "administrator must allow authenticated SMTP (SMTP AUTH) for the mailbox ann@example.org",
         {"authorization_code"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyring belongs to the fixture and outlives a case, so an entry left by the last one
        // could pass for this one's sign-in.
        keyring.entries.clear();
        start(c.providerOptions);
        TokenKeeper tokens = keeper();
        tokens.signedIn(c.onDevice ? signInOnDevice() : signInWithBrowser(settings()));

        // start() has just raised started, so each case gets its own folder (smtp-1, smtp-2 and so
        // on) and the search below reads this case's files only.
        const std::string folder = dir.path() + "/smtp-" + std::to_string(started);
        std::vector<std::string> options = {"--starttls",       serverCert.certFile,
                                            serverCert.keyFile, "--token-login",
                                            "ann@example.org",  provider->accessTokensFile().toStdString()};
        options.insert(options.end(), c.serverOptions.begin(), c.serverOptions.end());
        test::RealSmtpServer server(folder, 1, options);
        test::TokenMail one("ann@example.org", tokens.tokenSource());
        one.smtp.Security = transport::secStartTls;
        const std::string error = one.errorOfSending(server.hostname());
        // An empty session text marks a case whose mail must not go; then the error is compared
        // instead.
        if (*c.session) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(server.finish());
            EXPECT_EQ(server.read(1, "session"), c.session);
            EXPECT_EQ(server.read(1, "text"), "Hi Bob\r\n");
        } else {
            EXPECT_THAT(error, HasSubstr(c.error));
            // Called here as well, so that the server is finished before its folder is searched.
            // The result is not checked, as no mail was delivered.
            server.finish();
        }
        EXPECT_EQ(provider->tokenRequests(), c.tokenRequests);
        // Puts the trace, the error text and the server's files into one string, so a single
        // search covers them all.
        const QString seen = QString::fromStdString(one.trace + error) + filesUnder(folder);
        for (const QString& token : provider->accessTokens()) EXPECT_FALSE(seen.contains(token)) << c.name;
        // The mock's refresh tokens begin with "rt-", so the prefix finds them without a list.
        EXPECT_FALSE(seen.contains("rt-"));
        // Comes last because the checks above still read the provider's request log and token
        // list.
        provider.reset();
    }
}

}  // namespace
}  // namespace qc::signin
