// Test connection with the settings a person enters for a sign-in with the
// provider: signed in once with the browser, the connection test logs in
// with the token; signed out, it asks to sign in first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/setting_names.h"
#include "sending/connection_test.h"
#include "signin/provider_sign_in.h"
#include "signin/sign_in_error.h"
#include "signin/sign_in_fixture.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"
#include "support/smtp_real_server.h"

namespace qc::signin {
namespace {

using ::testing::HasSubstr;

// Adds nothing to the fixture; the subclass only gives the test a suite name of its own.
class TestConnectionSignedIn : public SignInFixture {};

// One ConnectionTest object runs three times, before signing in, after it and after signing out,
// so its outcome has to follow the sign-in state at each run, not the state when it was built.
TEST_F(TestConnectionSignedIn, ReportsTheSignInAndNeedsOne) {
    test::TrustedCertificates trusted(ca.certFile());
    start();
    const test::IssuedCertificate serverCert = ca.issue("smtp", {"IP:127.0.0.1"});
    // The server is handed the provider's own file of issued access tokens, so a login can pass
    // only with a token that came from this provider. The provider must therefore be started
    // first.
    test::RealSmtpServer server(dir.path() + "/smtp", 0,
                                {"--starttls", serverCert.certFile, serverCert.keyFile, "--token-login",
                                 "ann@example.org", provider->accessTokensFile().toStdString()});
    test::FakeSettings settings;
    settings.values[setting::Mail::Server] = server.hostname();
    settings.values[setting::Mail::Security] = "1";
    settings.values[setting::Mail::User] = "ann@example.org";
    settings.values[setting::Mail::Login] = "1";
    settings.values[setting::Mail::Provider] = "0";
    settings.values[setting::Mail::AuthUrl] = provider->url("/authorize").toStdString();
    settings.values[setting::Mail::TokenUrl] = provider->url("/token").toStdString();
    settings.values[setting::Mail::Scope] = "mail";
    settings.values[setting::Mail::ClientId] = "quillcast-test";

    ProviderSignIn signIn(keyring);
    test::FakePrompts prompts;
    Credentials credentials(keyring, prompts);
    // The lambda holds signIn and settings by reference, so both must outlive each run of the
    // connection test. It hands on fresh unchanged, which leaves the choice between a kept token
    // and a new one to the caller.
    credentials.token = [&](const std::string& user, bool fresh) {
        return signIn.token(settings, user, fresh);
    };

    sending::ConnectionTest test(settings, &credentials);
    EXPECT_THROW(test.run(), ESignInNeeded);
    signIn.signIn(settings, [&](const QUrl& url) { browser.open(url.toString(QUrl::FullyEncoded)); });
    EXPECT_TRUE(signIn.isSignedIn(settings));
    // The text names the account and OAuth2, which shows that the token login was used and not
    // just that the server answered.
    EXPECT_EQ(test.run(), "Connection to " + server.hostname() +
                              " works: TLS 1.3, signed in as ann@example.org (OAuth2).");
    EXPECT_TRUE(prompts.asked.empty());  // no password asked

    // Signing out must empty the keyring and also drop any token held in memory; otherwise the
    // next run could still log in.
    signIn.signOut(settings);
    EXPECT_TRUE(keyring.entries.empty());
    // Written as try and catch, not EXPECT_THROW, because the message is checked too. Another
    // exception type would escape and fail the test.
    try {
        test.run();
        ADD_FAILURE() << "logged in after signing out";
    } catch (const ESignInNeeded& e) {
        EXPECT_THAT(e.what(), HasSubstr("Sign in with the provider first"));
    }
}

}  // namespace
}  // namespace qc::signin
