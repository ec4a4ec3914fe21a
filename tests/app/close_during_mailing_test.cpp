// Closing the main window (its close button, the window manager, Alt+F4)
// while a mailing runs, is paused or is halted asks first; No leaves the
// mailing as it is, Yes stops it and keeps its journal, so that the next
// start offers the rest, and the window then closes as it always does.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>

#include "app/main_form_fixture.h"
#include "common/files.h"
#include "sending/journal.h"
#include "support/smtp_script_server.h"

namespace qc::app::test {
namespace {

using qc::test::SmtpStep;

constexpr const char* kAnn = "Ann <ann@example.org>";
constexpr const char* kBob = "Bob <bob@example.org>";
constexpr const char* kCarl = "Carl <carl@example.org>";
constexpr const char* kQuitQuestion = "A mailing is in progress. Stop it and quit?";

// The greeting of a kept session, which announces no extensions.
std::vector<SmtpStep> greeting() {
    return {qc::test::reply("220 test ESMTP"), qc::test::expect("EHLO *"), qc::test::reply("250 hello")};
}
// One accepted mail of the session; held: the server holds its reply to DATA.
std::vector<SmtpStep> mail(bool held = false) {
    std::vector<SmtpStep> steps{qc::test::expect("MAIL FROM:*"), qc::test::reply("250 sender ok"),
                                qc::test::expect("RCPT TO:*"), qc::test::reply("250 recipient ok"),
                                qc::test::expect("DATA")};
    if (held) steps.push_back(qc::test::hold());
    return steps + std::vector<SmtpStep>{qc::test::reply("354 go ahead"), qc::test::data(),
                                         qc::test::reply("250 queued")};
}
std::vector<SmtpStep> goodbye() {
    return {qc::test::expect("QUIT"), qc::test::reply("221 bye")};
}

// The addresses the server took a mail for, in order.
std::vector<std::string> delivered(const qc::test::SmtpScriptServer& server) {
    std::vector<std::string> out;
    for (const auto& connection : server.connections())
        for (const auto& rcpts : connection.accepted) out.insert(out.end(), rcpts.begin(), rcpts.end());
    return out;
}

class CloseDuringMailingTest : public MainFormTest {
protected:
    // The person's folder: three people in the group, a message and the server.
    void startWith(const qc::test::SmtpScriptServer& server) {
        dir.write("Quillcast.qcg", std::string(kAnn) + "\r\n" + kBob + "\r\n" + kCarl + "\r\n");
        dir.write("Quillcast.qcm", "[Message]\r\nSubject=News\r\nBody=1\r\n[Body]\r\n0=Hello.\r\n");
        dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() +
                                       "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n");
        start();
        form->show();
        // A held mail that a test leaves held ends within a few seconds.
        form->sendJob().SmtpClient.TransferTimeout = 5000;
    }
    void click(const char* name) { control<QAbstractButton>(name)->click(); }
    // The close as the window manager sends it.
    void closeWindow() {
        QCloseEvent close;
        QCoreApplication::sendEvent(form->windowHandle(), &close);
    }
    // Runs on the window's thread each time the server holds a mail; the
    // server's thread only starts a timer of the window's, by name, so that
    // nothing of its own travels.
    void whenHeld(qc::test::SmtpScriptServer& server, std::function<void()> action) {
        held_.setSingleShot(true);
        QObject::disconnect(&held_, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&held_, &QTimer::timeout, &held_, std::move(action));
        server.onHold([this] { QMetaObject::invokeMethod(&held_, "start", Qt::QueuedConnection); });
    }
    sending::JournalState journal() { return sending::parseJournal(dir.read("Quillcast.qcj")); }

private:
    QTimer held_;
};

TEST_F(CloseDuringMailingTest, NoKeepsSendingYesStopsAndTheNextStartSendsTheRest) {
    // Bob's mail and Carl's are held in turn; the window is closed during each.
    qc::test::SmtpScriptServer server(qc::test::perConnection, {greeting() + mail() + mail(true) + mail(true),
                                                                greeting() + mail() + mail()});
    startWith(server);
    int holds = 0;
    whenHeld(server, [&] {
        closeWindow();
        if (++holds == 1) server.release();
    });
    prompts.buttons = {Button::No, Button::Yes, Button::No};
    click("rCopyAll");
    click("rExecute");  // the job runs inside the click

    EXPECT_TRUE(prompts.errors.empty());
    const auto asked = prompts.messages();
    ASSERT_EQ(asked.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(asked[i].title, "Quillcast");
        EXPECT_EQ(asked[i].text, kQuitQuestion);
        EXPECT_EQ(asked[i].icon, Icon::Question);
        EXPECT_EQ(asked[i].buttons, Button::Yes | Button::No);
    }
    EXPECT_EQ(asked[2].text, "Recipients list has changed, do you want to save these changes?");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->sendJob().jobInProgress());
    EXPECT_FALSE(form->sendJob().sendForm().isVisible());
    EXPECT_EQ(delivered(server),
              (std::vector<std::string>{"RCPT TO:<ann@example.org>", "RCPT TO:<bob@example.org>"}));
    EXPECT_EQ(journal().remaining, (std::vector<std::string>{kCarl}));
    EXPECT_EQ(journal().sent, 2);

    // The next start.
    form.reset();
    prompts = qc::test::FakePrompts();
    prompts.buttons = {Button::Yes};
    form = std::make_unique<TMainForm>(prompts);
    form->startUp();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text.rfind("A mailing was interrupted: 2 of 3 mails were sent.", 0), 0u)
        << prompts.messages()[0].text;
    EXPECT_EQ(form->recipientsPage().recipientList().entries(), (std::vector<std::string>{kCarl}));
    click("rExecute");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(delivered(server),
              (std::vector<std::string>{"RCPT TO:<ann@example.org>", "RCPT TO:<bob@example.org>",
                                        "RCPT TO:<carl@example.org>", "RCPT TO:<me@example.org>"}));
    EXPECT_FALSE(fileExists("Quillcast.qcj"));
}

TEST_F(CloseDuringMailingTest, APausedOrHaltedMailingAsksToo) {
    struct Case {
        const char* name;
        std::vector<SmtpStep> script;
        std::vector<std::string> remaining;
    };
    const Case cases[] = {
        // Pause is clicked while Bob's mail is held: it goes, then the job pauses.
        {"paused", greeting() + mail() + mail(true) + goodbye(), {kCarl}},
        // The server refuses Bob's mail for now, and no retry is set: the job halts.
        {"halted",
         greeting() + mail() +
             std::vector<SmtpStep>{qc::test::expect("MAIL FROM:*"), qc::test::reply("451 try again later")} +
             goodbye(),
         {kBob, kCarl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qc::test::TempDir folder;
        folder.enter();
        qc::test::SmtpScriptServer server(qc::test::perConnection, {c.script});
        startWith(server);
        whenHeld(server, [&] {
            form->sendJob().sendForm().findChild<QAbstractButton*>("Pause")->click();
            server.release();
        });
        prompts = qc::test::FakePrompts();
        click("rCopyAll");
        click("rExecute");
        ASSERT_TRUE(form->sendJob().jobInProgress());

        prompts.buttons = {Button::No};
        closeWindow();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->sendJob().jobInProgress());
        EXPECT_TRUE(form->sendJob().sendForm().isVisible());

        prompts.buttons = {Button::Yes, Button::No};
        closeWindow();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->sendJob().jobInProgress());
        const auto asked = prompts.messages();
        ASSERT_GE(asked.size(), 3u);
        EXPECT_EQ(asked[asked.size() - 3].text, kQuitQuestion);
        EXPECT_EQ(asked[asked.size() - 2].text, kQuitQuestion);
        EXPECT_EQ(journal().remaining, c.remaining);
        form.reset();
    }
}

}  // namespace
}  // namespace qc::app::test
