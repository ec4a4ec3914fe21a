// The mail worker's order of tasks: one waits behind the running one and
// begins when it ends; before its data it waits until the window lets it go
// on or withdraws it, and a task withdrawn before it began never runs.
#include "sending/mail_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace qc::sending {
namespace {

struct Behind {
    const char* name;
    bool letGoOn;          // the window lets the task behind go on (else it withdraws it)
    bool beforeItBegins;   // ... while the task before it still runs
    const char* expected;  // what the tasks did, in order
};

TEST(MailWorker, ATaskBehindAnotherGoesOnOrIsWithdrawnAsTheWindowSays) {
    const Behind cases[] = {
        {"let go on while the first runs", true, true, "first,second:on"},
        {"let go on once it waits", true, false, "first,second:on"},
        {"withdrawn before it began", false, true, "first"},
        {"withdrawn while it waits", false, false, "first,second:off"},
    };
    for (const Behind& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex doneLock;
        std::vector<std::string> done;
        const auto note = [&](const std::string& what) {
            std::lock_guard guard(doneLock);
            done.push_back(what);
        };
        std::atomic<bool> release{false}, waiting{false};
        MailWorker worker([] {});
        const MailWorker::Ticket first = worker.start([&] {
            while (!release) std::this_thread::yield();
            note("first");
        });
        const MailWorker::Ticket second = worker.startBehind([&] {
            waiting = true;
            note(worker.mayGoOn() ? "second:on" : "second:off");
        });
        EXPECT_NE(first, second);
        if (!c.beforeItBegins) {
            release = true;
            while (!waiting) std::this_thread::yield();
            EXPECT_TRUE(worker.ended(first));
            EXPECT_FALSE(worker.ended(second)) << "it waits for the window";
        }
        if (c.letGoOn)
            worker.letGoOn(second);
        else
            worker.withdraw(second);
        release = true;
        worker.waitUntilEnded();
        std::string order;
        for (const std::string& d : done) order += (order.empty() ? "" : ",") + d;
        EXPECT_EQ(order, c.expected);
        EXPECT_TRUE(worker.ended(second));
    }
}

TEST(MailWorker, EachTaskKeepsItsOwnErrorAndAWaitingTaskIsToldNoAtTheEnd) {
    std::atomic<bool> toldNo{false}, asked{false};
    {
        MailWorker worker([] {});
        const MailWorker::Ticket failing = worker.start([] { throw std::runtime_error("refused"); });
        const MailWorker::Ticket waiting = worker.startBehind([&] {
            asked = true;
            toldNo = !worker.mayGoOn();
        });
        worker.waitUntilEnded(failing);
        while (!asked) std::this_thread::yield();
        const std::exception_ptr error = worker.error(failing);
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
        EXPECT_FALSE(worker.error(failing)) << "an error is taken once";
        EXPECT_FALSE(worker.error(waiting));
        EXPECT_THROW(worker.start([] {}), std::logic_error) << "one task at a time may start at once";
        // The worker ends with the waiting task told no.
    }
    EXPECT_TRUE(toldNo);
}

}  // namespace
}  // namespace qc::sending
