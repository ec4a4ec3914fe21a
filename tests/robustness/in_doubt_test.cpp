// A server that holds its reply to the end of a mail's data. Stopped then,
// the mail may have been delivered: it is not sent again by itself, the
// journal keeps it, and the next Send asks about it once (Yes sends it
// again, No counts it as sent). A server that is only slow to confirm is
// awaited well past the general time limit, with the window saying so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTimer>
#include <filesystem>

#include "robustness/send_fixture.h"
#include "sending/resume.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Ann's mail held before the reply to its end of data (step 10), then every mail accepted.
std::vector<std::vector<test::SmtpStep>> holdingTheEnd() {
    auto held = accepting();
    held.insert(held.begin() + 10, test::hold());
    return {held, accepting()};
}

class InDoubtTest : public SendFixture {
protected:
    QAbstractButton* button(const char* name) { return job->sendForm().findChild<QAbstractButton*>(name); }
    bool journalKept() { return std::filesystem::exists(dir.file(sending::kJournalName)); }
};

TEST_F(InDoubtTest, StopWhileTheServerHoldsItsReplyLeavesTheMailInDoubtAndTheNextSendAsks) {
    for (const Button answer : {Button::Yes, Button::No}) {
        SCOPED_TRACE(answer == Button::Yes ? "sent again" : "counted as sent");
        freshJob();
        job->SmtpClient.TransferTimeout = 5000;
        test::SmtpScriptServer server(test::perConnection, holdingTheEnd());
        useServer(server);
        server.onHold([&] { QMetaObject::invokeMethod(button("Stop"), "click", Qt::QueuedConnection); });

        EXPECT_EQ(sendExpectingError(), "");
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(recipients.entries, (std::vector<std::string>{kAnn, kBob, kCarl}))
            << "the entry stays first";
        EXPECT_EQ(log(), logFor({}));
        EXPECT_EQ(job->mailInDoubt().value_or(""), kAnn);
        ASSERT_TRUE(journalKept()) << "a start of the program would ask too";
        const sending::JournalState kept = sending::parseJournal(dir.read(sending::kJournalName));
        EXPECT_TRUE(kept.inDoubt);
        EXPECT_EQ(kept.remaining.front(), kAnn);
        const std::string firstWire = server.connections().at(0).bytes;
        EXPECT_THAT(firstWire, HasSubstr("\r\n.\r\n"));
        EXPECT_THAT(firstWire, Not(HasSubstr("QUIT")));
        EXPECT_TRUE(prompts.asked.empty()) << "nothing asked until the next Send";

        server.onHold(nullptr);
        prompts.buttons = {answer};
        EXPECT_EQ(sendExpectingError(), "");
        ASSERT_EQ(prompts.messages().size(), 1u) << "asked once";
        EXPECT_EQ(prompts.messages()[0].text, sending::inDoubtQuestion(kAnn));
        EXPECT_EQ(prompts.messages()[0].buttons, Button::Yes | Button::No);
        EXPECT_TRUE(recipients.entries.empty());
        EXPECT_FALSE(journalKept());
        EXPECT_FALSE(job->mailInDoubt());
        if (answer == Button::Yes) {
            EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
        } else {
            EXPECT_EQ(log(),
                      "Subject: Hello {tn}\r\nSend?: Ann <ann@example.org>\r\nSend: Bob <bob@example.org>\r\n"
                      "Send: Carl <carl@example.org>\r\nSend: me@example.org\r\n");
        }
        job.reset();
        // The server never confirmed the held mail: only the mails after it count as taken.
        const std::vector<std::string> taken = deliveredTo(server);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "RCPT TO:<ann@example.org>"),
                  answer == Button::Yes ? 1 : 0);
        EXPECT_EQ(taken.size(), answer == Button::Yes ? 4u : 3u);
    }
}

// The reply to the end of data comes after the general time limit (300 ms
// here): the mail is awaited, the window says what it waits for, and Stop
// stays at hand meanwhile.
TEST_F(InDoubtTest, AServerSlowToConfirmTheMailIsAwaitedWithTheWindowSayingSo) {
    test::SmtpScriptServer server(test::perConnection, holdingTheEnd());
    useServer(server);
    QTimer watch;
    watch.setInterval(5);
    bool stopAtHand = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (formMessage() != "Waiting for the server to confirm the mail") return;
        watch.stop();
        stopAtHand = button("Stop")->isVisible() && button("Stop")->isEnabled();
        server.release();
    });
    server.onHold([&] { QMetaObject::invokeMethod(&watch, "start", Qt::QueuedConnection); });

    EXPECT_EQ(sendExpectingError(), "");
    EXPECT_TRUE(stopAtHand);
    EXPECT_EQ(formMessage(), "Completed!");
    EXPECT_EQ(log(), logFor({kAnn, kBob, kCarl, "me@example.org"}));
    EXPECT_TRUE(prompts.asked.empty());
    job.reset();
    EXPECT_EQ(deliveredTo(server).size(), 4u);
}

}  // namespace
}  // namespace qc::robustness
