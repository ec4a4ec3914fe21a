// A mailing through the program's window to a server that demands TLS and a
// login, as a person sets it up on the Mail Sending page: the password typed
// there, "Test connection", Send. The password ends up in the keyring and in
// none of the program's files or its trace.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "config/settings_page.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/memory_password_store.h"
#include "support/smtp_real_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace qc::sending::test {
namespace {

// The server is started with this password. The base64 text in expectPasswordNowhere() is derived
// from it, so both must change together.
constexpr const char* kPassword = "Pa55-w0rd-9";

// Binary mode keeps the CR LF ends that the log check compares. A file that cannot be opened reads
// as an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SecureWindow : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::TempDir caDir;
    // Declaration order is build order here: the authority issues the certificate, and trust needs
    // the authority's certificate file.
    qc::test::TestCa ca{caDir.path(), "Quillcast Test CA"};
    // The settings connect to "localhost", so the certificate has to carry that name.
    qc::test::IssuedCertificate cert = ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
    qc::test::TrustedCertificates trust{ca.certFile()};
    qc::test::FakePrompts prompts;
    std::unique_ptr<qc::test::RealSmtpServer> server;
    // Not owned: it points to the keyring handed to the form and is valid as long as the form
    // keeps it.
    qc::test::MemoryPasswordStore* store = nullptr;
    std::unique_ptr<app::TMainForm> form;
    addresses::TProgressForm progress;
    std::string trace;

    // A server taking two mails (one recipient and the backup copy), and the
    // window started on settings that reach it.
    void start(const char* tlsKind, int security, bool keyringReachable) {
        startWith({tlsKind, cert.certFile, cert.keyFile, "--login", "ann", kPassword},
                  "Security=" + std::to_string(security) + "\r\nUser=ann\r\n", keyringReachable);
    }
    // mailSettings: the lines of the Mail section after the server and the sender.
    void startWith(const std::vector<std::string>& serverOptions, const std::string& mailSettings,
                   bool keyringReachable) {
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<qc::test::RealSmtpServer>(dir.file("server"), 2, serverOptions);
        dir.enter();
        dir.write("Quillcast.qcg", "Bob <bob@example.org>\r\n");
        dir.write("Quillcast.ini", "[Mail]\r\nServer=" + serverName() +
                                       "\r\nFromName=Ann\r\nFromMail=ann@example.org\r\n" + mailSettings);
        auto keyring = std::make_unique<qc::test::MemoryPasswordStore>(keyringReachable);
        store = keyring.get();
        form = std::make_unique<app::TMainForm>(prompts, nullptr, std::move(keyring));
        form->setProgressForm(&progress);
        form->startUp();
        form->show();
        form->sendJob().SmtpClient.OnTrace = [this](const std::string& s, transport::TTraceLevel) {
            trace += s + "\n";
        };
    }
    std::string serverName() const { return "localhost:" + std::to_string(server->port()); }
    std::string keyringEntry() const { return store->read("ann", serverName()).value_or("(none)"); }
    template <class T = QWidget>
    T* control(const char* name) {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void showMailSending() {
        form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(&form->settingsPage());
        form->settingsPage().snMailSendingClick();
    }
    void writeMessage() {
        control<QAbstractButton>("rCopyAll")->click();
        control<QLineEdit>("mSubject")->setText("Secure news");
        control<QPlainTextEdit>("mMessage")->setPlainText("Dear {tn},\nthis came over TLS.\n");
        form->markAllSaved();
    }
    void send() {
        writeMessage();
        control<QAbstractButton>("rExecute")->click();
    }
    // Neither the password nor anything that spells it in base64 is anywhere.
    void expectPasswordNowhere() {
        prompts.files.push_back(dir.file("Quillcast.ini"));
        form->settingsPage().sSaveClick();
        for (const char* file : {"Quillcast.ini", "Quillcast.log", "Quillcast.qcg"})
            EXPECT_EQ(fileText(dir.file(file)).find(kPassword), std::string::npos) << file;
        EXPECT_NE(fileText(dir.file("Quillcast.ini")).find("User=ann"), std::string::npos);
        EXPECT_EQ(trace.find(kPassword), std::string::npos);
        EXPECT_EQ(trace.find("UGE1NS13MHJkLTk"), std::string::npos);  // base64 of the password
        EXPECT_NE(trace.find("AUTH PLAIN ****"), std::string::npos);
        for (const auto& error : prompts.errors) EXPECT_EQ(error.find(kPassword), std::string::npos);
    }
};

TEST_F(SecureWindow, ThePasswordTypedOnThePageGoesToTheKeyringAndTheMailsOutOverStarttls) {
    start("--starttls", 1, true);
    showMailSending();
    auto* password = control<QLineEdit>("sPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());
    auto* remember = control<QCheckBox>("sRemember");
    EXPECT_FALSE(remember->isChecked()) << "nothing is stored without the user's say";
    remember->click();
    password->setText(kPassword);
    // setText() clears the field's modified flag, which typing would set, so it is set by hand to
    // make the password count as typed.
    password->setModified(true);
    EXPECT_FALSE(form->changed(Document::Config)) << "the password is no setting";

    control<QAbstractButton>("sTestConnection")->click();
    ASSERT_EQ(prompts.messages().size(), 1u) << ::testing::PrintToString(prompts.errors);
    EXPECT_EQ(prompts.messages()[0].title, "Test connection");
    EXPECT_EQ(prompts.messages()[0].icon, Icon::Information);
    EXPECT_EQ(prompts.messages()[0].text, "Connection to localhost:" + std::to_string(server->port()) +
                                              " works: TLS 1.3, logged in as ann.");
    const std::string serverText = "localhost:" + std::to_string(server->port());
    // The entry is found by user and server text, port included. The connection test alone was
    // enough to store it, before any mail was sent.
    EXPECT_EQ(store->read("ann", serverText), kPassword);

    send();
    EXPECT_TRUE(prompts.errors.empty()) << ::testing::PrintToString(prompts.errors);
    EXPECT_EQ(form->sendJob().sendForm().message(), "Completed!");
    // The server finishes before its records are read; they are numbered from 1 in the order of
    // the mails.
    ASSERT_TRUE(server->finish());
    for (int mail : {1, 2}) {
        EXPECT_EQ(server->read(mail, "session"), "tls PLAIN") << mail;
        EXPECT_EQ(server->read(mail, "subject"), "Secure news") << mail;
    }
    EXPECT_EQ(server->read(1, "text"), "Dear Bob,\r\nthis came over TLS.\r\n");
    // The second mail is the backup copy, so sender and recipient are the same address.
    EXPECT_EQ(server->read(2, "envelope"), "ann@example.org\nann@example.org");
    // The password came from the page, so the job had no reason to ask for it.
    EXPECT_TRUE(std::none_of(prompts.asked.begin(), prompts.asked.end(),
                             [](const auto& a) { return a.kind == "password"; }));
    expectPasswordNowhere();
}

TEST_F(SecureWindow, WithoutAKeyringThePasswordIsAskedOnceForTheWholeJob) {
    start("--implicit", 2, false);
    // One answer is queued for a job of two mails, Bob's and the backup copy. The count below
    // shows that the password is kept between them.
    prompts.passwords = {std::string(kPassword)};
    send();
    EXPECT_TRUE(prompts.errors.empty()) << ::testing::PrintToString(prompts.errors);
    ASSERT_TRUE(server->finish());
    EXPECT_EQ(server->read(2, "session"), "tls PLAIN");
    std::size_t asked = 0;
    for (const auto& a : prompts.asked)
        if (a.kind == "password") ++asked;
    EXPECT_EQ(asked, 1u);
    EXPECT_TRUE(store->entries.empty());
    expectPasswordNowhere();
}

// A refused password halts the job like any other transport error (the
// error shown, the entry kept first, no log line for it), and is forgotten:
// the keyring's stale entry is not read again, the next try asks and shows
// why, and the keyring takes only the password a login took.
TEST_F(SecureWindow, AWrongPasswordIsAskedAgainAndOnlyTheRightOneIsRemembered) {
    startWith({"--starttls", cert.certFile, cert.keyFile, "--login", "ann", kPassword}, "User=ann\r\n", true);
    store->write("ann", serverName(), "stale from an earlier run");
    prompts.passwords = {std::string("wrong"), std::string(kPassword)};
    writeMessage();
    auto* send = control<QAbstractButton>("rExecute");
    const std::string refusal = "Login refused by the server: 535 5.7.8 Authentication credentials invalid";
    const std::string question = "Password of ann at " + serverName() + ":";
    struct Try {
        const char* name;
        std::vector<std::string> asked;  // the password questions so far
        std::size_t errors;
    };
    const Try tries[] = {
        {"the keyring's password, refused", {}, 1},
        {"asked again, with the server's reply: a typing error", {refusal + "\n\n" + question}, 2},
        {"asked once more: the right one", {refusal + "\n\n" + question, refusal + "\n\n" + question}, 2},
    };
    for (const Try& t : tries) {
        SCOPED_TRACE(t.name);
        if (&t == tries)
            send->click();
        else
            for (int click = 0; click < 2; ++click)
                form->sendJob().sendForm().PauseClick();  // Pause, Continue
        std::vector<std::string> asked;
        for (const auto& a : prompts.asked)
            if (a.kind == "password") asked.push_back(a.text);
        EXPECT_EQ(asked, t.asked);
        ASSERT_EQ(prompts.errors.size(), t.errors);
        EXPECT_EQ(prompts.errors.back(), refusal);
        EXPECT_NE(keyringEntry(), "wrong");
        if (&t == tries + 2) break;
        EXPECT_EQ(form->sendJob().sendForm().message(), "Sending: Bob <bob@example.org>");
        EXPECT_FALSE(form->isEnabled());
        EXPECT_EQ(fileText(dir.file("Quillcast.log")), "Subject: Secure news\r\n");
        EXPECT_EQ(keyringEntry(), "stale from an earlier run");
    }
    EXPECT_EQ(form->sendJob().sendForm().message(), "Completed!");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(keyringEntry(), kPassword);
    ASSERT_TRUE(server->finish());
    EXPECT_EQ(server->read(1, "session"), "tls PLAIN");
}

// A settings file from before secure submission (no Security, no login)
// pointing at a relay that offers STARTTLS with its own certificate: the
// mails go encrypted, and the log and Test connection say the certificate
// was not verified.
TEST_F(SecureWindow, AnOldSettingsFileMailsThroughARelayWithItsOwnCertificate) {
    const auto own = qc::test::selfSigned(caDir.path(), "relay", {"DNS:localhost"});
    startWith({"--starttls", own.certFile, own.keyFile}, "", true);
    showMailSending();
    control<QAbstractButton>("sTestConnection")->click();
    ASSERT_EQ(prompts.messages().size(), 1u) << ::testing::PrintToString(prompts.errors);
    EXPECT_EQ(
        prompts.messages()[0].text,
        "Connection to " + serverName() + " works: TLS 1.3 (encrypted, certificate not verified), no login.");

    send();
    EXPECT_TRUE(prompts.errors.empty()) << ::testing::PrintToString(prompts.errors);
    EXPECT_EQ(form->sendJob().sendForm().message(), "Completed!");
    ASSERT_TRUE(server->finish());
    EXPECT_EQ(server->read(1, "session"), "tls");
    EXPECT_EQ(fileText(dir.file("Quillcast.log")),
              "Subject: Secure news\r\nConnection: " + serverName() +
                  " encrypted, certificate not verified\r\nSend: Bob <bob@example.org>\r\n"
                  "Send: ann@example.org\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.trust")));
}

// With a login the relay's certificate must be one the person trusts: its
// error box offers that with the certificate's fingerprint, the trust file
// keeps it (the settings stay unchanged), and Continue goes through.
TEST_F(SecureWindow, WithALoginTheRelaysCertificateIsTrustedFromItsErrorBox) {
    const auto own = qc::test::selfSigned(caDir.path(), "relay", {"DNS:localhost"});
    startWith({"--starttls", own.certFile, own.keyFile, "--login", "ann", kPassword}, "User=ann\r\n", true);
    prompts.passwords = {std::string(kPassword)};
    prompts.trusts = {false, true};
    const std::string refusal = "The certificate of localhost is not valid: self-signed certificate";
    // Test connection meets the same box; declined, nothing is trusted.
    showMailSending();
    control<QAbstractButton>("sTestConnection")->click();
    ASSERT_EQ(prompts.asked.size(), 1u) << "no password asked before the certificate is taken";
    EXPECT_EQ(prompts.asked[0].kind, "certificate");
    EXPECT_EQ(prompts.asked[0].text, refusal);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.trust")));

    writeMessage();
    control<QAbstractButton>("rExecute")->click();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].kind, "certificate");
    EXPECT_EQ(prompts.asked[1].text, refusal);
    const std::string fingerprint = qc::test::fingerprintOf(own.certFile);
    EXPECT_EQ(prompts.fingerprints, (std::vector<std::string>{fingerprint, fingerprint}));
    EXPECT_EQ(fileText(dir.file("Quillcast.trust")), serverName() + " " + fingerprint + "\n");
    EXPECT_FALSE(form->changed(Document::Config)) << "trusting is no setting";
    EXPECT_FALSE(std::filesystem::exists(dir.file("server/auth.log")))
        << "no AUTH before the certificate is taken";

    for (int click = 0; click < 2; ++click) form->sendJob().sendForm().PauseClick();  // Pause, Continue
    EXPECT_EQ(form->sendJob().sendForm().message(), "Completed!");
    EXPECT_EQ(prompts.errors.size(), 2u) << ::testing::PrintToString(prompts.errors);
    ASSERT_TRUE(server->finish());
    EXPECT_EQ(server->read(1, "session"), "tls PLAIN");
    EXPECT_EQ(fileText(dir.file("Quillcast.ini")).find(fingerprint), std::string::npos);
}

}  // namespace
}  // namespace qc::sending::test
