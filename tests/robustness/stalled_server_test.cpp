// A mail on the wire to a server that holds it up: the window goes on
// answering and drawing, Stop ends that mail at once with its entry kept and
// nothing more sent, and Pause lets the mail finish before it pauses. What a
// mail on the worker needs from the window (the password) comes from the
// window's thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "common/credentials.h"
#include "robustness/send_fixture.h"
#include "sending/journal.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The steps of an accepted mail: 0 the greeting, 8 the reply to DATA, 10 the reply to the end of data.
std::vector<test::SmtpStep> holdingAt(std::size_t step) {
    auto script = accepting();
    script.insert(script.begin() + static_cast<std::ptrdiff_t>(step), test::hold());
    return script;
}

// The text a label showed when it was last drawn.
class DrawnText : public QObject {
public:
    explicit DrawnText(QLabel* label) : label_(label) { label->installEventFilter(this); }
    std::string text;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) text = label_->text().toStdString();
        return false;
    }

private:
    QLabel* label_;
};

class StalledServerTest : public SendFixture {
protected:
    QAbstractButton* button(const char* name) { return job->sendForm().findChild<QAbstractButton*>(name); }
    // The person clicks the button while the server holds the mail: the
    // click comes through the window's event queue. With shown, it comes once
    // the window shows that text: the window may still be doing the step of
    // the mail before the held one, which a busy machine can stretch past the
    // hold. The server's thread only starts a timer of the window's, by name,
    // so that nothing of its own travels.
    // "Quit" is the main window's close while the job runs: Stop keeping the journal.
    void clickWhenHeld(test::SmtpScriptServer& server, const char* name, const std::string& shown = {}) {
        clickTimer_.setSingleShot(true);
        clickTimer_.setInterval(1);
        QObject::disconnect(&clickTimer_, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&clickTimer_, &QTimer::timeout, &clickTimer_, [this, name, shown] {
            if (!shown.empty() && formMessage() != shown)
                clickTimer_.start();
            else if (std::string(name) == "Quit")
                job->StopSending(true);
            else
                button(name)->click();
        });
        server.onHold([this] { QMetaObject::invokeMethod(&clickTimer_, "start", Qt::QueuedConnection); });
    }
    // What the job sends after the held mail: every entry and the backup copy, once each.
    void expectEveryMailSentOnce(test::SmtpScriptServer& server) {
        EXPECT_TRUE(recipients.entries.empty());
        EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
        job.reset();
        EXPECT_EQ(deliveredTo(server).size(), 4u);
    }

private:
    QTimer clickTimer_;
};

TEST_F(StalledServerTest, StopEndsTheMailOnTheWireAtOnceAndKeepsItsEntry) {
    struct Case {
        const char* name;
        std::size_t holdAt;
        bool endOfData;  // whether the server had the whole message
    };
    const Case cases[] = {
        {"during the greeting", 0, false},
        {"after DATA", 8, false},
        {"before the reply to the end of data", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshJob();
        // Only Stop can end the mail within 100 ms.
        job->SmtpClient.TransferTimeout = 5000;
        test::SmtpScriptServer server(test::perConnection, {holdingAt(c.holdAt), accepting()});
        useServer(server);
        clickWhenHeld(server, "Stop");
        QElapsedTimer sinceStop;
        QObject::connect(button("Stop"), &QAbstractButton::pressed, [&] { sinceStop.start(); });
        bool stoppedAtTheClick = false;
        QObject::connect(button("Stop"), &QAbstractButton::clicked, [&] {
            stoppedAtTheClick = !job->sendForm().isVisible() && mainWindow.isEnabled() && !job->SendRunning();
        });

        EXPECT_EQ(sendExpectingError(), "") << "a stopped mail shows no error";
        ASSERT_TRUE(sinceStop.isValid()) << "Stop was never clicked";
        EXPECT_LT(sinceStop.elapsed(), 100) << "the job ended within 100 ms of the click";
        EXPECT_TRUE(stoppedAtTheClick) << "the window closed and the main window came back with the click";
        EXPECT_EQ(recipients.entries, (std::vector<std::string>{kAnn, kBob, kCarl}));
        EXPECT_EQ(log(), logFor({})) << "no log line for a mail that was not completed";
        EXPECT_EQ(job->SentCount(), 0);
        const std::vector<test::SmtpConnection> wire = server.connections();
        ASSERT_EQ(wire.size(), 1u);
        EXPECT_TRUE(wire[0].accepted.empty());
        EXPECT_EQ(wire[0].bytes.find("\r\n.\r\n") != std::string::npos, c.endOfData);
        EXPECT_THAT(wire[0].bytes, Not(HasSubstr("QUIT")));

        // With the end sent the mail may have been delivered: the journal keeps it.
        EXPECT_EQ(std::filesystem::exists(dir.file("Quillcast.qcj")), c.endOfData);

        // Sending again from the same window goes through: the stop ended only
        // that mail, which is asked about first when it may have gone.
        server.onHold(nullptr);
        prompts = test::FakePrompts();
        prompts.buttons = {Button::Yes};
        EXPECT_EQ(sendExpectingError(), "");
        EXPECT_EQ(prompts.asked.size(), c.endOfData ? 1u : 0u);
        expectEveryMailSentOnce(server);
    }
}

// Over a kept session the second mail is held after DATA: Stop ends the
// session with nothing more sent, the first mail stays done.
TEST_F(StalledServerTest, StopDuringTheSecondMailOfAKeptSessionSendsNothingMore) {
    job->SmtpClient.TransferTimeout = 5000;
    settings.values[setting::Send::KeepConnection] = "1";
    settings.values[setting::Send::MailsPerSession] = "100";
    auto script = accepting();
    script.resize(11);  // the first mail, up to the reply after its data
    const auto secondMail = holdingAt(8);
    script.insert(script.end(), secondMail.begin() + 3, secondMail.begin() + 9);  // MAIL FROM up to the hold
    test::SmtpScriptServer server(test::perConnection, {script, accepting()});
    useServer(server);
    clickWhenHeld(server, "Stop");

    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
    EXPECT_EQ(log(), logFor({kAnn}));
    const std::vector<test::SmtpConnection> wire = server.connections();
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wireLines(wire[0].bytes).back(), "DATA") << "nothing after the held command";
    const auto lines = wireLines(wire[0].bytes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "."), 1) << "only the first mail's data ended";
}

// Over a kept session a mail's dialogue begins while the window still does
// the step of the mail before it; once that one is through it is the mail on
// the wire. Stop ends it at once with its entry kept; Pause lets it finish.
// Stopped by the program's end in its envelope, it is not in doubt in the
// journal kept for the next start, though its "about to send" was written as
// it was let go on.
TEST_F(StalledServerTest, AMailBegunBehindTheOneBeforeIsTheMailOnTheWire) {
    for (const char* clicked : {"Stop", "Quit", "Pause"}) {
        SCOPED_TRACE(clicked);
        freshJob();
        job->SmtpClient.TransferTimeout = 5000;
        settings.values[setting::Send::KeepConnection] = "1";
        const auto whole = accepting();
        auto script = whole;
        script.resize(11);  // Ann's mail, up to the reply after its data
        const std::vector<test::SmtpStep> mail(script.begin() + 3, script.end());
        script.insert(script.end(), mail.begin(), mail.end());  // Bob's, with Carl's begun behind it
        script.insert(script.end(), mail.begin(), mail.begin() + 3);
        script.push_back(test::hold());  // Carl's reply to RCPT TO
        script.insert(script.end(), mail.begin() + 3, mail.end());
        script.insert(script.end(), mail.begin(), mail.end());  // the backup copy
        script.insert(script.end(), whole.begin() + 11, whole.end());
        test::SmtpScriptServer server(script);
        useServer(server);
        clickWhenHeld(server, clicked, "Sending: " + std::string(kCarl));
        if (std::string(clicked) == "Pause")
            QObject::connect(button("Pause"), &QAbstractButton::clicked, [&] { server.release(); });

        EXPECT_EQ(sendExpectingError(), "");
        const auto lines = wireLines(server.connections().front().bytes);
        if (std::string(clicked) != "Pause") {
            EXPECT_EQ(recipients.entries, (std::vector<std::string>{kCarl}));
            EXPECT_EQ(log(), logFor({kAnn, kBob}));
            EXPECT_EQ(lines.back(), "RCPT TO:<carl@example.org>") << "nothing after the held command";
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "."), 2) << "Carl's data never ended";
            const bool kept = std::string(clicked) == "Quit";
            ASSERT_EQ(std::filesystem::exists(dir.file(sending::kJournalName)), kept);
            if (kept) {
                const sending::JournalState journal = sending::parseJournal(dir.read(sending::kJournalName));
                EXPECT_EQ(journal.sent, 2);
                EXPECT_EQ(journal.remaining, (std::vector<std::string>{kCarl}));
                EXPECT_FALSE(journal.inDoubt);
            }
        } else {
            EXPECT_EQ(formMessage(), "Paused!");
            EXPECT_TRUE(recipients.entries.empty());
            EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl}));
            click("Pause");
            expectEveryMailSentOnce(server);
        }
        job.reset();
        server.finish();
    }
}

TEST_F(StalledServerTest, PauseDuringAMailLetsItFinishThenPauses) {
    job->SmtpClient.TransferTimeout = 5000;
    test::SmtpScriptServer server(test::perConnection, {holdingAt(8), accepting()});
    useServer(server);
    clickWhenHeld(server, "Pause");
    bool mailStillOnTheWire = false;
    QObject::connect(button("Pause"), &QAbstractButton::clicked, [&] {
        mailStillOnTheWire =
            recipients.entries.size() == 3 && formMessage() == "Sending: " + std::string(kAnn);
        server.release();
    });

    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_TRUE(mailStillOnTheWire) << "the click was handled while the mail was on the wire";
    EXPECT_EQ(formMessage(), "Paused!");
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl})) << "the mail went through first";
    EXPECT_EQ(log(), logFor({kAnn}));
    EXPECT_EQ(job->SentCount(), 1);
    EXPECT_TRUE(job->sendForm().isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());

    server.onHold(nullptr);
    click("Pause");
    expectEveryMailSentOnce(server);
}

// The second mail goes over a slow link, every reply 50 ms late, and the
// server holds it after DATA until the time text has advanced and been drawn.
TEST_F(StalledServerTest, TheWindowServesItsEventsAndDrawsWhileAMailIsOnASlowLink) {
    job->SmtpClient.TransferTimeout = 5000;
    std::vector<test::SmtpStep> slow;
    for (const test::SmtpStep& step : holdingAt(8)) {
        if (step.kind == test::SmtpStep::Reply) slow.push_back(test::delay(50));
        slow.push_back(step);
    }
    test::SmtpScriptServer server(test::perConnection, {accepting(), slow});
    useServer(server);
    recipients.entries = {kAnn, kBob};
    settings.values[setting::Send::Backup] = "0";
    // Each reading of the clock a second later than the one before.
    std::int64_t seconds = 1000;
    job->setClock([&] { return seconds++; });
    DrawnText drawnTime(job->sendForm().findChild<QLabel*>("Time"));

    QTimer probe;
    probe.setInterval(5);
    QElapsedTimer sinceLast, onTheWire;
    qint64 longestGap = 0;
    std::string before, advanced;
    bool released = false, drawnOnTheWire = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (sinceLast.isValid()) longestGap = std::max(longestGap, sinceLast.elapsed());
        sinceLast.start();
        const std::string text = job->sendForm().time();
        if (advanced.empty() && text != before) advanced = text;
        // The new text drawn, or a window that never draws it: either way the mail may go on.
        const bool drawn = !advanced.empty() && drawnTime.text == advanced;
        if (!released && (drawn || onTheWire.hasExpired(3000))) {
            released = true;
            drawnOnTheWire = drawn;
            server.release();
        }
    });
    // The second mail begins when the job reads the entry left after the first.
    recipients.onEntry = [&] {
        if (recipients.entries.size() != 1 || onTheWire.isValid()) return;
        before = job->sendForm().time();
        onTheWire.start();
        probe.start();
    };

    EXPECT_EQ(sendExpectingError(), "");
    probe.stop();
    EXPECT_EQ(advanced, "0:0:2 of 0:0:3 elapsed, 0:0:1 remaining.")
        << "the elapsed time advanced on the wire";
    EXPECT_TRUE(drawnOnTheWire) << "the window drew the new text while the mail was on the wire";
    EXPECT_LT(longestGap, 50) << "no gap of 50 ms or more between two events served";
    EXPECT_EQ(formMessage(), "Completed!");
    EXPECT_EQ(log(), logFor({kAnn, kBob}));
}

// A keyring that holds nothing and notes on which thread it was asked.
class EmptyKeyring : public PasswordStore {
public:
    bool askedOffTheWindowThread = false;
    std::optional<std::string> read(const std::string&, const std::string&) override {
        noteThread();
        return std::nullopt;
    }
    bool write(const std::string&, const std::string&, const std::string&) override {
        noteThread();
        return false;
    }
    bool remove(const std::string&, const std::string&) override { return false; }

private:
    void noteThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            askedOffTheWindowThread = true;
    }
};

TEST_F(StalledServerTest, TheLoginOnTheWireAsksForThePasswordOnTheWindowsThread) {
    const std::vector<std::string> passwords[] = {{"secret"}, {}};
    for (const auto& answers : passwords) {
        const bool given = !answers.empty();
        SCOPED_TRACE(given ? "password given" : "question cancelled");
        freshJob();
        EmptyKeyring keyring;
        Credentials credentials(keyring, prompts);
        job->setCredentials(&credentials);
        if (given) prompts.passwords.push_back(answers[0]);
        settings.values[setting::Mail::User] = "ann";
        settings.values[setting::Mail::Security] = "3";  // plain, which a login to this machine may be
        auto script = accepting();
        script[2] = test::reply("250-hello\r\n250 AUTH PLAIN");
        script.insert(script.begin() + 3,
                      {test::expect("AUTH PLAIN AGFubgBzZWNyZXQ="), test::reply("235 ok")});
        test::SmtpScriptServer server(test::perConnection, {script});
        useServer(server);

        const std::string error = sendExpectingError();
        EXPECT_FALSE(keyring.askedOffTheWindowThread);
        ASSERT_EQ(prompts.asked.size(), 1u) << "asked once for the whole job";
        EXPECT_EQ(prompts.asked[0].kind, "password");
        if (given) {
            EXPECT_EQ(error, "");
            expectEveryMailSentOnce(server);
        } else {
            EXPECT_EQ(error, "No password given for ann at " + server.hostname());
            EXPECT_EQ(recipients.entries.size(), 3u);
            EXPECT_EQ(log(), logFor({}));
        }
    }
}

}  // namespace
}  // namespace qc::robustness
