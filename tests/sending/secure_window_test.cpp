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

// Sets up a certificate authority, a TLS server with a login and the program's window. A test
// calls start() first, since server, store and form are null until then. Members are destroyed in
// reverse order, so the form goes before the server and the prompts it was given.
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
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<qc::test::RealSmtpServer>(
            dir.file("server"), 2,
            std::vector<std::string>{tlsKind, cert.certFile, cert.keyFile, "--login", "ann", kPassword});
        // The folder is entered and both files are written before the form is built, so that the
        // window finds them when it starts.
        dir.enter();
        dir.write("Quillcast.qcg", "Bob <bob@example.org>\r\n");
        // No password is written here, only the user. The tests use Security 1 and 0 with a
        // STARTTLS server and 2 with one that speaks TLS from the start.
        dir.write("Quillcast.ini", "[Mail]\r\nServer=localhost:" + std::to_string(server->port()) +
                                       "\r\nFromName=Ann\r\nFromMail=ann@example.org\r\nSecurity=" +
                                       std::to_string(security) + "\r\nUser=ann\r\n");
        auto keyring = std::make_unique<qc::test::MemoryPasswordStore>(keyringReachable);
        // Taken before the move below, which leaves keyring null.
        store = keyring.get();
        form = std::make_unique<app::TMainForm>(prompts, nullptr, std::move(keyring));
        form->setProgressForm(&progress);
        form->startUp();
        form->show();
        // Set before a test connects, so that the login is part of the trace; lines of every level
        // are kept.
        form->sendJob().SmtpClient.OnTrace = [this](const std::string& s, transport::TTraceLevel) {
            trace += s + "\n";
        };
    }
    template <class T = QWidget>
    T* control(const char* name) {
        // The type counts as well as the name: a control of this name but another class is not
        // found.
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
        // After this no document counts as changed, although the message was only typed in.
        form->markAllSaved();
    }
    void send() {
        writeMessage();
        control<QAbstractButton>("rExecute")->click();
    }
    // Neither the password nor anything that spells it in base64 is anywhere.
    void expectPasswordNowhere() {
        // The file name is queued before the click, because saving asks for it. The settings are
        // saved so that the check covers what the program itself writes.
        prompts.files.push_back(dir.file("Quillcast.ini"));
        form->settingsPage().sSaveClick();
        for (const char* file : {"Quillcast.ini", "Quillcast.log", "Quillcast.qcg"})
            EXPECT_EQ(fileText(dir.file(file)).find(kPassword), std::string::npos) << file;
        // The user name must be there: an unreadable file would have passed the checks above as an
        // empty string.
        EXPECT_NE(fileText(dir.file("Quillcast.ini")).find("User=ann"), std::string::npos);
        EXPECT_EQ(trace.find(kPassword), std::string::npos);
        EXPECT_EQ(trace.find("UGE1NS13MHJkLTk"), std::string::npos);  // base64 of the password
        // The login must appear with its argument masked; an empty trace would otherwise pass the
        // two checks before this one.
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

// A refused login halts the job like any other transport error: the error
// shown, the entry kept first, no log line for it.
TEST_F(SecureWindow, ARefusedLoginHaltsTheJobWithTheEntryKept) {
    start("--starttls", 0, false);
    prompts.passwords = {std::string("wrong")};
    writeMessage();
    try {
        // Called directly instead of through the button as in send(), so that the exception comes
        // straight to the catch below.
        form->sendJob().rExecuteClick();
        ADD_FAILURE() << "no error";
    } catch (const transport::EProtocolError& e) {
        EXPECT_STREQ(e.what(), "Login refused by the server: 535 5.7.8 Authentication credentials invalid");
    }
    EXPECT_EQ(form->sendJob().sendForm().message(), "Sending: Bob <bob@example.org>");
    // A halted job is not an ended one: the main window stays disabled until StopSending() below,
    // and Bob's entry is still in the list afterwards.
    EXPECT_FALSE(form->isEnabled());
    // The subject line is written before the login is tried, so it is there although no mail went
    // out.
    EXPECT_EQ(fileText(dir.file("Quillcast.log")), "Subject: Secure news\r\n");
    form->sendJob().StopSending();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->findChild<QLabel*>("StatusRecipients")->text(), "1 of 1 recipients selected");
}

}  // namespace
}  // namespace qc::sending::test
