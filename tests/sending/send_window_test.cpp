// A mailing through the program's window as a person makes it: the group
// file read at start-up, Add all, the message with macros and an attachment
// typed in, Send; a real SMTP server receives the mails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/smtp_real_server.h"
#include "support/temp_dir.h"

namespace qc::sending::test {
namespace {

using qc::test::RealSmtpServer;
using qc::test::ReceivedMail;

// A working folder with its group file, and a server that receives into a folder of its own.
struct ServedFolder {
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    std::unique_ptr<RealSmtpServer> server;

    explicit ServedFolder(const std::string& group) {
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<RealSmtpServer>(dir.file("server"), 0);
        dir.enter();
        dir.write("Quillcast.qcg", group);
    }
};

// The program's window over the working folder, started as a person starts it.
struct StartedProgram {
    app::TMainForm form;
    addresses::TProgressForm progress;

    explicit StartedProgram(Prompts& prompts) : form(prompts) {
        form.setProgressForm(&progress);
        form.startUp();
        form.show();
    }
};

// A short message typed in, as if just saved.
void typeNews(app::TMainForm& form) {
    form.findChild<QLineEdit*>("mSubject")->setText("News");
    form.findChild<QPlainTextEdit*>("mMessage")->setPlainText("Dear {tn}\n");
    form.markAllSaved();
}

TEST(SendWindow, AMailingFromTheGroupListToTheServer) {
    ServedFolder folder("carl@example.org\r\nAnn Lee <ann@example.org>\r\nBob [bob@example.org]\r\n");
    qc::test::TempDir& dir = folder.dir;
    qc::test::FakePrompts& prompts = folder.prompts;
    RealSmtpServer& server = *folder.server;
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n"
                                   "[Send]\r\nPriority=0\r\n");
    std::string picture = "GIF89a";
    for (int i = 0; i < 300; ++i) picture += static_cast<char>(i * 7);
    dir.write("picture.gif", picture);

    app::TMainForm form(prompts);
    addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    auto click = [&](const char* name) {
        auto* b = form.findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    };
    click("rCopyAll");
    form.findChild<QLineEdit*>("mSubject")->setText("Invitation for {tn}");
    form.findChild<QPlainTextEdit*>("mMessage")->setPlainText("Dear {tn},\n\nwe write to {tm}.\n\n{fn}\n");
    prompts.files.push_back(dir.file("picture.gif"));
    click("aAdd");
    ASSERT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "3 of 3 recipients selected");
    ASSERT_EQ(form.findChild<QLabel*>("StatusAttachments")->text(), "1 attachments");

    form.markAllSaved();  // as if the lists and the message had just been saved
    click("rExecute");

    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.sendJob().sendForm().isVisible());
    EXPECT_EQ(form.sendJob().sendForm().message(), "Completed!");
    EXPECT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "0 of 3 recipients selected");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_FALSE(form.changed(Document::Recipients)) << "sent entries leave the list without changing it";

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 4u);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"ann@example.org", "Ann Lee <ann@example.org>", "Ann Lee"},
        {"bob@example.org", "Bob <bob@example.org>", "Bob"},
        {"carl@example.org", "carl@example.org", "Member"},
        {"me@example.org", "me@example.org", "Member"},
    };
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const auto& [rcpt, to, name] = expected[i];
        const ReceivedMail& m = mails[i];
        EXPECT_EQ(m.rcptTos, std::vector<std::string>{rcpt}) << i;
        EXPECT_EQ(m.header("To"), to) << i;
        EXPECT_EQ(m.header("Subject"), std::string("Invitation for ") + name) << i;
        EXPECT_EQ(m.header("X-Priority"), "1") << i;
        std::string body = m.body;
        std::erase(body, '\r');
        EXPECT_EQ(body, std::string("Dear ") + name + ",\n\nwe write to " + rcpt + ".\n\nQuill Sender\n")
            << i;
        ASSERT_EQ(m.attachments.size(), 1u) << i;
        EXPECT_EQ(m.attachments[0].first, "picture.gif");
        EXPECT_EQ(m.attachments[0].second, picture) << i;
    }
    EXPECT_EQ(dir.read("Quillcast.log"),
              "Subject: Invitation for {tn}\r\n"
              "Send: Ann Lee <ann@example.org>\r\n"
              "Send: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\n"
              "Send: me@example.org\r\n");
}

// A day's limit of three: three mails go, the fourth waits, with the reason
// in the progress window, until Stop; the two entries not mailed stay.
TEST(SendWindow, TheDailyLimitHoldsTheMailingUntilStop) {
    std::string group;
    for (char c : std::string("abcde")) group += std::string(1, c) + "@example.org\r\n";
    ServedFolder folder(group);
    qc::test::TempDir& dir = folder.dir;
    RealSmtpServer& server = *folder.server;
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n"
                                   "[Send]\r\nMaxPerDay=3\r\n");
    StartedProgram program(folder.prompts);
    app::TMainForm& form = program.form;
    form.findChild<QAbstractButton*>("rCopyAll")->click();
    typeNews(form);
    TSendForm& sendForm = form.sendJob().sendForm();
    std::string waitText, countText;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!sendForm.message().starts_with("Waiting for the daily limit") || !waitText.empty()) return;
        waitText = sendForm.message();
        countText = sendForm.count();
        sendForm.findChild<QAbstractButton*>("Stop")->click();
    });
    probe.start();
    form.findChild<QAbstractButton*>("rExecute")->click();
    EXPECT_TRUE(waitText.starts_with("Waiting for the daily limit: the next mail goes at ")) << waitText;
    EXPECT_EQ(countText, "3 of 6 messages send, 3 messages remaining.");
    EXPECT_EQ(server.mails().size(), 3u);
    EXPECT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "2 of 5 recipients selected");
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(sendForm.isVisible());
}

// Send at… an hour ahead: the mailing waits with its time shown; the program
// ends during the wait, and started again it asks and waits once more.
TEST(SendWindow, AMailingSetForLaterWaitsAgainAfterARestart) {
    ServedFolder folder("ann@example.org\r\nbob@example.org\r\n");
    folder.dir.write("Quillcast.ini", "[Mail]\r\nServer=" + folder.server->hostname() +
                                          "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n");
    const std::int64_t inAnHour = QDateTime::currentMSecsSinceEpoch() + 60 * 60 * 1000;
    const std::string expected = "Waiting: the mailing starts at " +
                                 QDateTime::fromMSecsSinceEpoch(inAnHour).toString("HH:mm").toStdString() +
                                 ".";
    std::vector<std::string> waitTexts;
    // Looks in on the progress window while the job waits, and ends the wait.
    const auto watch = [&](app::TMainForm& form, QTimer& probe, bool quit) {
        QObject::connect(&probe, &QTimer::timeout, [&form, &waitTexts, quit] {
            TSendForm& sendForm = form.sendJob().sendForm();
            if (!sendForm.message().starts_with("Waiting")) return;
            waitTexts.push_back(sendForm.message());
            if (quit)
                form.sendJob().StopSending(true);  // as the program's end does: the journal stays
            else
                sendForm.findChild<QAbstractButton*>("Stop")->click();
        });
        probe.setInterval(10);
        probe.start();
    };
    {
        StartedProgram program(folder.prompts);
        app::TMainForm& form = program.form;
        form.findChild<QAbstractButton*>("rCopyAll")->click();
        typeNews(form);
        QTimer probe;
        watch(form, probe, true);
        folder.prompts.dateTimes.push_back(inAnHour);
        form.findChild<QAbstractButton*>("rSendAt")->click();
    }
    EXPECT_TRUE(folder.server->mails().empty());
    ASSERT_EQ(waitTexts, std::vector<std::string>{expected});

    folder.prompts.buttons.push_back(Button::Yes);
    StartedProgram again(folder.prompts);
    app::TMainForm& form = again.form;
    QTimer probe;
    watch(form, probe, false);
    ASSERT_FALSE(folder.prompts.messages().empty());
    EXPECT_THAT(folder.prompts.messages().back().text,
                ::testing::StartsWith("A mailing is set to start at "));
    // The message as it was saved when the program ended.
    typeNews(form);
    // The job starts once the start-up is over, and waits.
    for (int i = 0; i < 100 && waitTexts.size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(waitTexts, (std::vector<std::string>{expected, expected}));
    EXPECT_TRUE(folder.server->mails().empty());
    EXPECT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "2 of 2 recipients selected");
}

TEST(SendWindow, NamesInEveryScriptArriveAsTyped) {
    // The names stand in ascending order of their UTF-8 bytes. The order matters: the group list
    // sorts its entries, and the loop below matches names[i] with mail i + 1.
    const std::vector<std::string> names = {
        "Ji\xC5\x99\xC3\xAD \xC5\xA0\xC5\xA5\x61stn\xC3\xBD",  // Czech: Jiří Šťastný
        "J\xC3\xBCrgen Gr\xC3\xB6\xC3\x9F\x65",                // German: Jürgen Größe
        "Party \xF0\x9F\x8E\x89 Crew",                         // an emoji
        "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w",             // Polish: Łukasz Żółw
        "\xCE\xA9mega \xCE\x91\xCE\xBB\xCF\x86\xCE\xB1",       // Greek: Ωmega Αλφα
        "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F "
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0",  // Cyrillic
        "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",          // Japanese: 山田太郎
    };
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    // Seven names and the backup make eight mails, the number handed to the server; what it
    // received is read after finish().
    qc::test::RealSmtpServer server(dir.file("received"), static_cast<int>(names.size()) + 1);
    dir.enter();
    // The addresses are plain ASCII, p0 to p6, so only the names need encoding and delivery does
    // not depend on SMTPUTF8.
    std::string group;
    for (std::size_t i = 0; i < names.size(); ++i)
        group += names[i] + " <p" + std::to_string(i) + "@example.org>\r\n";
    dir.write("Quillcast.qcg", group);
    const std::string sender = "Zo\xC3\xAB \xCE\x9C\xCF\x8D\xCE\xBB\xCE\xBB\xCE\xB5\xCF\x81";  // Zoë Μύλλερ
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() + "\r\nFromName=" + sender +
                                   "\r\nFromMail=me@example.org\r\n");
    const std::string file = "\xC5\xBB\xC3\xB3\xC5\x82w \xE5\xB1\xB1\xE7\x94\xB0.txt";  // Żółw 山田.txt
    dir.write(file, "notes");

    app::TMainForm form(prompts);
    addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    form.findChild<QAbstractButton*>("rCopyAll")->click();
    const std::string subject = "Gr\xC3\xBC\xC3\x9F\x65 f\xC3\xBCr {tn}";  // Grüße für {tn}
    form.findChild<QLineEdit*>("mSubject")->setText(QString::fromUtf8(subject.c_str()));
    form.findChild<QPlainTextEdit*>("mMessage")
        ->setPlainText(QString::fromUtf8("Liebe(r) {tn},\n\u2014 {fn}\n"));
    prompts.files.push_back(dir.file(file));
    form.findChild<QAbstractButton*>("aAdd")->click();
    form.markAllSaved();
    form.findChild<QAbstractButton*>("rExecute")->click();
    ASSERT_TRUE(server.finish());
    EXPECT_TRUE(prompts.errors.empty());

    std::string log = "Subject: " + subject + "\r\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Received mails are numbered from 1 and the names from 0, so names[0] belongs to mail 1.
        const int mail = static_cast<int>(i) + 1;
        const std::string address = "p" + std::to_string(i) + "@example.org";
        EXPECT_EQ(server.read(mail, "to"), names[i] + " <" + address + ">");
        EXPECT_EQ(server.read(mail, "from_name"), sender);
        EXPECT_EQ(server.read(mail, "subject"), "Gr\xC3\xBC\xC3\x9F\x65 f\xC3\xBCr " + names[i]);
        // The line ends are compared as received here: the LF typed into the editor has become
        // CRLF, and {fn} brings the non-ASCII sender name into the body too.
        EXPECT_EQ(server.read(mail, "text"), "Liebe(r) " + names[i] + ",\r\n\xE2\x80\x94 " + sender + "\r\n");
        EXPECT_EQ(server.read(mail, "part-0.name"), file);
        EXPECT_EQ(server.read(mail, "part-0.data"), "notes");
        // Python flags only the encoded fallback after the RFC 2231 file name.
        for (const char* field : {"message:", "From:", "To:", "Subject:"})
            EXPECT_EQ(server.read(mail, "defects").find(field), std::string::npos)
                << server.read(mail, "defects");
        log += "Send: " + names[i] + " <" + address + ">\r\n";
    }
    // The backup is the last line of the log; the loop has added only the lines for the seven
    // names.
    EXPECT_EQ(dir.read("Quillcast.log"), log + "Send: me@example.org\r\n");
}

// The do-not-mail list and the unsubscribe address as a person meets them:
// the list's size on the Recipients page, the box ticked on the Send page, and
// at the server a mail to everyone but the listed, each with its header.
TEST(SendWindow, NobodyOnTheDoNotMailListIsMailedAndEveryMailSaysHowToLeave) {
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    std::filesystem::create_directory(dir.file("server"));
    RealSmtpServer server(dir.file("server"), 0);
    dir.enter();
    dir.write("Quillcast.qcg", "Ann Lee <ann@example.org>\r\nBob [bob@example.org]\r\ncarl@example.org\r\n");
    dir.write("Quillcast.qcx", "Robert <BOB@example.org>\r\n");
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n");
    app::TMainForm form(prompts);
    addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    EXPECT_EQ(form.findChild<QAbstractButton*>("rDoNotMail")->text(), "Do-not-mail list: 1 address");
    form.findChild<QAbstractButton*>("sUnsubscribe")->click();
    form.findChild<QAbstractButton*>("rCopyAll")->click();
    form.findChild<QLineEdit*>("mSubject")->setText("News");
    form.findChild<QPlainTextEdit*>("mMessage")->setPlainText("Dear {tn},\nto leave: {un}\n");
    form.markAllSaved();
    form.findChild<QAbstractButton*>("rExecute")->click();
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(form.sendJob().sendForm().message(), "Completed!");
    EXPECT_EQ(form.sendJob().sendForm().leftOut(), "1 recipient on the do-not-mail list is left out");

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 3u);
    const std::string mailto = "mailto:me@example.org?subject=unsubscribe";
    const char* expected[] = {"ann@example.org", "carl@example.org", "me@example.org"};
    for (std::size_t i = 0; i < mails.size(); ++i) {
        EXPECT_EQ(mails[i].rcptTos, std::vector<std::string>{expected[i]}) << i;
        EXPECT_EQ(mails[i].header("List-Unsubscribe"), "<" + mailto + ">") << i;
        EXPECT_NE(mails[i].body.find("to leave: " + mailto), std::string::npos) << i;
    }
    EXPECT_EQ(dir.read("Quillcast.log"),
              "Subject: News\r\n"
              "Skip: Bob <bob@example.org>\r\n"
              "Send: Ann Lee <ann@example.org>\r\n"
              "Send: carl@example.org\r\n"
              "Send: me@example.org\r\n");
}

}  // namespace
}  // namespace qc::sending::test
