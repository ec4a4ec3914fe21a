// At most so many mails a minute: the spacing of the mails, the minute that
// counts the mails of an earlier job, the waits of a real job on a fake clock,
// the estimate that counts them, Pause and Stop during a wait, and the job's
// own wait: its time text goes on, and a quit ends it.
#include "sending/rate_limit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>

#include "sending/send_job_fixture.h"
#include "support/smtp_real_server.h"

namespace qc::sending::test {
namespace {

using qc::test::RealSmtpServer;

TEST(RateLimit, SpacesTheStartsOfTwoMailsAMinuteDividedByTheLimitApart) {
    EXPECT_FALSE(RateLimit(0).active());
    EXPECT_FALSE(RateLimit(0).waitUntil(5).has_value());
    RateLimit limit(30);
    EXPECT_FALSE(limit.waitUntil(0).has_value()) << "the first mail goes at once";
    limit.started(1000);
    EXPECT_EQ(limit.waitUntil(1500), 3000);
    EXPECT_FALSE(limit.waitUntil(3000).has_value());
    EXPECT_EQ(limit.secondsFor(3), 6);
    // 7 a minute: 8572 ms apart, rounded up so that no minute holds an eighth.
    RateLimit seven(7);
    seven.started(0);
    EXPECT_EQ(seven.waitUntil(0), 8572);
    EXPECT_EQ(seven.secondsFor(1), 9);
}

TEST(RateLimit, AMinuteNeverHoldsMoreMailsThanTheLimitWhenTheLimitChanges) {
    RateLimit limit(30);
    for (std::int64_t at : {0, 2000, 4000, 6000}) limit.started(at);
    limit.setPerMinute(2);
    EXPECT_EQ(limit.waitUntil(7000), 64000) << "the last two of the minute's four are a minute old then";
    limit.setPerMinute(60);
    EXPECT_FALSE(limit.waitUntil(7000).has_value());
    limit.setPerMinute(3);
    EXPECT_EQ(limit.waitUntil(7000), 62000);
    // Starts older than a minute count no more.
    EXPECT_EQ(limit.waitUntil(61000), 62000);
    EXPECT_FALSE(limit.waitUntil(62000).has_value());
    limit.setPerMinute(0);
    EXPECT_FALSE(limit.waitUntil(7000).has_value());
}

// A job of three recipients and the backup copy to a real server, two seconds
// apart.
class RateLimitedJobTest : public SendJobTest {
protected:
    std::unique_ptr<RealSmtpServer> server;
    std::int64_t ms = 0;

    void SetUp() override {
        SendJobTest::SetUp();
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<RealSmtpServer>(dir.file("server"), 0);
        settings.values[setting::Mail::Server] = server->hostname();
        settings.values[setting::Send::MaxPerMinute] = "30";  // two seconds apart
    }
    void TearDown() override { server.reset(); }
};

class RateLimitJobTest : public RateLimitedJobTest {
protected:
    std::vector<std::int64_t> waits;
    std::vector<std::string> times;
    // What a click during the wait does; by default the wait runs out.
    std::function<void()> duringWait;

    void SetUp() override {
        RateLimitedJobTest::SetUp();
        job->setClock([this] { return ms / 1000; });
        job->setWaitClock([this] { return ms; },
                          [this](std::int64_t until, const std::function<bool()>& goOn) {
                              waits.push_back(until);
                              EXPECT_EQ(form().message(), "Waiting for the rate limit");
                              if (duringWait) {
                                  duringWait();
                                  EXPECT_FALSE(goOn()) << "the wait ends at once";
                                  return;
                              }
                              ms = until;
                          });
        state.onUpdate = [this](int) { times.push_back(form().time()); };
    }
};

TEST_F(RateLimitJobTest, TheJobWaitsBetweenMailsAndItsEstimateCountsTheWaits) {
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(waits, (std::vector<std::int64_t>{2000, 4000, 6000}));
    EXPECT_EQ(server->mails().size(), 4u);
    // Three waits of two seconds are still to come after the first mail.
    EXPECT_EQ(times,
              (std::vector<std::string>{
                  "0:0:0 of 0:0:6 elapsed, 0:0:6 remaining.", "0:0:2 of 0:0:6 elapsed, 0:0:4 remaining.",
                  "0:0:4 of 0:0:6 elapsed, 0:0:2 remaining.", "0:0:6 of 0:0:6 elapsed, 0:0:0 remaining."}));
}

TEST_F(RateLimitJobTest, PauseDuringAWaitActsAtOnceAndContinueWaitsOut) {
    duringWait = [this] { form().PauseClick(); };
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Paused!");
    EXPECT_EQ(server->mails().size(), 1u) << "the mail after the wait did not go";
    EXPECT_EQ(recipients.count(), 2);
    EXPECT_EQ(job->SentCount(), 1);

    duringWait = nullptr;
    form().PauseClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(waits.front(), 2000);
    EXPECT_EQ(waits[1], 2000) << "the interrupted wait runs to its end after Continue";
    EXPECT_EQ(server->mails().size(), 4u);
}

TEST_F(RateLimitJobTest, StopDuringAWaitEndsTheJobAndTheSession) {
    duringWait = [this] { form().StopClick(); };
    job->rExecuteClick();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(job->SmtpClient.Connected()) << "ended with QUIT";
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(recipients.count(), 2);
}

TEST_F(RateLimitJobTest, StopThenSendStillWaitsForTheMailOfTheStoppedJob) {
    duringWait = [this] { form().StopClick(); };
    job->rExecuteClick();
    EXPECT_EQ(server->mails().size(), 1u);
    duringWait = nullptr;
    waits.clear();
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_EQ(waits, (std::vector<std::int64_t>{2000, 4000, 6000}));
    EXPECT_EQ(server->mails().size(), 4u);
}

// The job's own wait, a minute long: a click or a quit ends it first.
class RateLimitOwnWaitTest : public RateLimitedJobTest {
protected:
    std::int64_t seconds = 0;
    QTimer probe;

    void SetUp() override {
        RateLimitedJobTest::SetUp();
        settings.values[setting::Send::MaxPerMinute] = "1";
        job->setClock([this] { return seconds; });
        // Looks in on the window while the job runs.
        probe.setInterval(10);
        probe.start();
    }
    bool waiting() { return form().message() == "Waiting for the rate limit"; }
};

TEST_F(RateLimitOwnWaitTest, TheTimeTextAdvancesDuringTheWait) {
    std::string before, during;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!waiting()) return;
        if (before.empty()) {
            before = form().time();
            seconds = 7;
        } else if (form().time() != before) {
            during = form().time();
            form().StopClick();
        }
    });
    job->rExecuteClick();
    EXPECT_EQ(before, "0:0:0 of 0:3:0 elapsed, 0:3:0 remaining.");
    EXPECT_EQ(during.substr(0, 9), "0:0:7 of ") << during;
    EXPECT_EQ(server->mails().size(), 1u);
}

TEST_F(RateLimitOwnWaitTest, AQuitDuringTheWaitEndsItAtOnceAndTheJobSendsNoMore) {
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (waiting()) QCoreApplication::exit(0);
    });
    job->rExecuteClick();
    // The test goes on in a program that did not quit: its event loops run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(form().message(), "Paused!");
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(recipients.count(), 2);
}

TEST_F(RateLimitJobTest, ASimulationDoesNotWait) {
    settings.values[setting::Send::Simulate] = "1";
    job->rExecuteClick();
    EXPECT_EQ(form().message(), "Completed!");
    EXPECT_TRUE(waits.empty());
}

}  // namespace
}  // namespace qc::sending::test
