// "Sign in…" and "Sign out" on the Mail Sending page of the real window,
// against the mock provider: the browser comes back and the keyring keeps the
// sign-in; Cancel ends a sign-in that waits; Sign out lets it go.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "app/main_form.h"
#include "support/fake_prompts.h"
#include "support/memory_password_store.h"
#include "support/mock_provider.h"
#include "support/smtp_real_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace qc::app {
namespace {

// Drives the real main form through sign-in against servers on the local machine. SetUp builds the
// form around scripted prompts and an in-memory keyring, then fills in the provider's settings.
// Each test installs a browser callback before it clicks, because the click returns only once the
// sign-in has ended; whatever must happen during the wait is done from that callback.
class SignInWindowTest : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    // Members are built in this order: the CA writes under dir, the certificate comes from the CA,
    // and the provider starts with that certificate.
    qc::test::TestCa ca{dir.path(), "Quillcast Test CA"};
    qc::test::IssuedCertificate cert = ca.issue("provider", {"IP:127.0.0.1"});
    qc::test::TrustedCertificates trusted{ca.certFile()};
    qc::test::MockProvider provider{QString::fromStdString(dir.path() + "/provider"),
                                    QString::fromStdString(cert.certFile),
                                    QString::fromStdString(cert.keyFile)};
    qc::test::StandInBrowser browser{QString::fromStdString(dir.path())};
    qc::test::FakePrompts prompts;
    // The form owns this store once SetUp has wrapped it in a unique_ptr; the raw pointer is for
    // looking inside and is valid only while the form lives.
    qc::test::MemoryPasswordStore* keyring = new qc::test::MemoryPasswordStore;
    // Declared last, so it is destroyed first, while the prompts it refers to still exist.
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        dir.enter();
        form = std::make_unique<TMainForm>(prompts, nullptr, std::unique_ptr<PasswordStore>(keyring));
        form->startUp();
        // The settings a person enters for a provider of their own.
        field("sUser")->setText("ann@example.org");
        // This choice and the next go by row number, so reordering either list would change what
        // the tests sign in with.
        form->findChild<QComboBox*>("sLogin")->setCurrentIndex(1);
        form->findChild<QComboBox*>("sProvider")->setCurrentIndex(0);
        field("sAuthUrl")->setText(provider.url("/authorize"));
        field("sTokenUrl")->setText(provider.url("/token"));
        field("sScope")->setText("mail");
        field("sClientId")->setText("quillcast-test");
    }
    // Finds by object name and gives null for an unknown one, so a renamed control crashes the
    // test at its first use.
    QLineEdit* field(const char* name) { return form->findChild<QLineEdit*>(name); }
    void click(const char* name) { form->findChild<QAbstractButton*>(name)->click(); }
};

TEST_F(SignInWindowTest, SignInKeepsTheSignInAndSignOutLetsItGo) {
    QString shown;
    form->setBrowser([&](const QUrl& url) {
        // Read here because the window is gone by the time the click returns.
        shown = form->findChild<QDialog*>("SignInWindow")->findChild<QLineEdit*>("siAddress")->text();
        // Fully encoded, so that escaped characters in the query are not decoded on the way to the
        // browser.
        browser.open(url.toString(QUrl::FullyEncoded));
    });
    click("sSignIn");
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // element.
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Signed in as ann@example.org.");
    EXPECT_TRUE(shown.startsWith(provider.url("/authorize?")));
    EXPECT_TRUE(browser.page().contains("Signed in. You can close this window and return to Quillcast."));
    EXPECT_EQ(keyring->entries.size(), 1u);
    EXPECT_EQ(form->findChild<QDialog*>("SignInWindow"), nullptr);

    click("sSignOut");
    EXPECT_TRUE(keyring->entries.empty());
}

TEST_F(SignInWindowTest, CancelEndsTheWait) {
    // The browser never comes back; the person clicks Cancel.
    form->setBrowser([&](const QUrl&) {
        // The zero timer lets this callback return first; the click then comes from the event
        // loop, while the sign-in is waiting.
        QTimer::singleShot(0, form.get(), [&] {
            form->findChild<QDialog*>("SignInWindow")->findChild<QAbstractButton*>("siCancel")->click();
        });
    });
    click("sSignIn");
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "Signing in was cancelled");
    EXPECT_TRUE(keyring->entries.empty());
    // Cancelled before any code came back, so there was nothing to exchange for a token.
    EXPECT_TRUE(provider.tokenRequests().isEmpty());
}

TEST_F(SignInWindowTest, CodeOnAnotherDeviceInsteadOfTheBrowser) {
    field("sDeviceUrl")->setText(provider.url("/devicecode"));
    QString code;
    form->setBrowser([&](const QUrl&) {
        QTimer::singleShot(0, form.get(), [&] {
            auto* window = form->findChild<QDialog*>("SignInWindow");
            // Connected before the button is pressed, so the code is caught when it appears; it
            // could not be read after the window closes.
            QObject::connect(window->findChild<QLineEdit*>("siCode"), &QLineEdit::textChanged,
                             [&](const QString& shown) { code = shown; });
            window->findChild<QAbstractButton*>("siDevice")->click();
        });
    });
    click("sSignIn");
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    EXPECT_EQ(code, "QCST-2468");
    // Exactly one request, of the device grant: an exchange of a browser's code as well would
    // lengthen the list.
    EXPECT_EQ(provider.tokenRequests(), QStringList{"urn:ietf:params:oauth:grant-type:device_code"});
    EXPECT_EQ(keyring->entries.size(), 1u);
}

TEST_F(SignInWindowTest, TestConnectionSignsInWhenNeeded) {
    const qc::test::IssuedCertificate serverCert = ca.issue("smtp", {"IP:127.0.0.1"});
    // The server is given the provider's own file of access tokens, so a token issued during this
    // test can log in.
    qc::test::RealSmtpServer server(dir.path() + "/smtp", 0,
                                    {"--starttls", serverCert.certFile, serverCert.keyFile, "--token-login",
                                     "ann@example.org", provider.accessTokensFile().toStdString()});
    field("sServer")->setText(QString::fromStdString(server.hostname()));
    form->findChild<QComboBox*>("sSecurity")->setCurrentIndex(1);  // STARTTLS
    form->setBrowser([&](const QUrl& url) { browser.open(url.toString(QUrl::FullyEncoded)); });
    // Queued before the click, since the question is asked and answered inside it.
    prompts.buttons.push_back(Button::Yes);
    click("sTestConnection");
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    const std::vector<qc::test::FakePrompts::Asked> asked = prompts.messages();
    // The question and the result only: unlike the Sign in button, this path shows no separate
    // "Signed in as" message.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Quillcast holds no sign-in of ann@example.org at the provider. Sign in now?");
    EXPECT_EQ(asked[1].text, "Connection to " + server.hostname() +
                                 " works: TLS 1.3, signed in as ann@example.org (OAuth2).");
    EXPECT_FALSE(form->findChild<QLineEdit*>("sPassword")->isEnabled());

    // Declined, the need to sign in is the test's error.
    click("sSignOut");
    // With the keyring emptied by the sign-out, the question comes up again, and this time gets
    // No.
    prompts.buttons.push_back(Button::No);
    click("sTestConnection");
    // The first connection left no errors, so the single one here comes from the refusal.
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0],
              "Sign in with the provider first: Quillcast holds no sign-in of ann@example.org");
}

}  // namespace
}  // namespace qc::app
