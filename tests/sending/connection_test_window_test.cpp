// "Test connection" in the program's window against a server that never
// answers, at the connect and after it: the window keeps answering while the
// test runs, the button reads "Cancel", and Cancel ends the test at once with
// nothing to report.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "config/settings_page.h"
#include "support/fake_prompts.h"
#include "support/smtp_loopback.h"
#include "support/smtp_script_server.h"
#include "support/temp_dir.h"

namespace qc::sending::test {
namespace {

class TestConnectionWindow : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    addresses::TProgressForm progress;
    std::unique_ptr<app::TMainForm> form;

    void start(const std::string& server) {
        dir.enter();
        dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server + "\r\nFromName=Ann\r\nFromMail=ann@x.y\r\n");
        form = std::make_unique<app::TMainForm>(prompts, nullptr);
        form->setProgressForm(&progress);
        form->startUp();
        form->show();
        form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(&form->settingsPage());
        form->settingsPage().snMailSendingClick();
    }
    // A timer of the window: once the test runs, it notes what the button
    // shows and clicks it again.
    QTimer probe;
    std::string shownDuring;

    // Clicks Test connection; the probe starts at once unless started is given.
    void testAndCancel(bool startProbe = true) {
        auto* button = form->findChild<QAbstractButton*>("sTestConnection");
        probe.setSingleShot(true);
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [this, button] {
            shownDuring = button->text().toStdString();
            button->click();
        });
        if (startProbe) probe.start();
        button->click();
        EXPECT_EQ(shownDuring, "Cancel");
        EXPECT_EQ(button->text(), "Test connection");
    }
};

TEST_F(TestConnectionWindow, ASilentServerLeavesTheWindowAnsweringAndCancelEndsTheTest) {
    // It holds without a word once the test has connected, and starts the probe then.
    qc::test::SmtpScriptServer silent({qc::test::hold()});
    silent.onHold([this] { QMetaObject::invokeMethod(&probe, "start", Qt::QueuedConnection); });
    start(silent.hostname());
    testAndCancel(false);
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    silent.finish();
    EXPECT_EQ(silent.connectionsAccepted(), 1);
}

TEST_F(TestConnectionWindow, AConnectThatIsNeverAnsweredIsCancelledToo) {
    std::uint16_t port = 0;
    ::close(qc::test::listenOn("127.0.0.1", port));
    const qc::test::UnansweredAddress blocked("127.0.0.1", port);
    start("127.0.0.1:" + std::to_string(port));
    testAndCancel();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
}

// A server that hangs up after its greeting: the test says so in the
// program's words.
TEST_F(TestConnectionWindow, AServerThatClosesSaysSo) {
    qc::test::SmtpScriptServer closing({qc::test::reply("220 ready"), qc::test::closeConnection()});
    start(closing.hostname());
    form->findChild<QAbstractButton*>("sTestConnection")->click();
    ASSERT_EQ(prompts.errors.size(), 1u);
    // The error display adds the full stop.
    EXPECT_EQ(prompts.errors.front(), "The server closed the connection");
    closing.finish();
}

}  // namespace
}  // namespace qc::sending::test
