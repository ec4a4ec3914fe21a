#pragma once
// A send job whose waits for a time of day run on a fake wall clock.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sending/daily_cap.h"
#include "sending/send_job_fixture.h"
#include "support/smtp_real_server.h"

namespace qc::sending::test {

constexpr std::int64_t kHour = 60LL * 60 * 1000;
constexpr std::int64_t kMorning = 1798963200000;  // 2027-01-03 08:00 UTC

// A job of three recipients and the backup copy to a real server, the wall
// clock at eight in the morning (UTC) and standing still but for the waits,
// which pass at once unless a click during one ends it.
class WallClockJobTest : public SendJobTest {
protected:
    std::unique_ptr<qc::test::RealSmtpServer> server;
    std::int64_t wall = kMorning;
    std::vector<std::int64_t> waits;
    std::vector<std::string> shown;  // the message and the time text as each wait begins
    std::function<void()> duringWait;

    void SetUp() override {
        qputenv("TZ", "UTC");
        SendJobTest::SetUp();
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<qc::test::RealSmtpServer>(dir.file("server"), 0);
        settings.values[setting::Mail::Server] = server->hostname();
        withWallClock();
    }
    // The job (a new one, as the next run of the program makes) on the test's clocks.
    void newJob() {
        job = std::make_unique<SendJob>(state, prompts, settings, message, recipients, &mainWindow);
        job->setClock([this] { return now; });
        withWallClock();
    }
    void withWallClock() {
        job->setWallClock([this] { return wall; },
                          [this](std::int64_t until, const std::function<bool()>& goOn) {
                              waits.push_back(until);
                              shown.push_back(form().message());
                              shown.push_back(form().time());
                              if (duringWait) {
                                  duringWait();
                                  EXPECT_FALSE(goOn()) << "the wait ends at once";
                                  return;
                              }
                              now += (until - wall) / 1000;
                              wall = until;
                          });
    }
    void TearDown() override { server.reset(); }
    std::vector<std::string> historyCounts() {
        std::vector<std::string> counts;
        std::istringstream in(dir.read(kHistoryName));
        for (std::string at, count; in >> at >> count;) counts.push_back(count);
        return counts;
    }
};

}  // namespace qc::sending::test
