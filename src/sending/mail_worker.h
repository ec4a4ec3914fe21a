#pragma once
// The thread that composes and sends the send job's mails, one at a time, so
// that the window's thread stays free to draw and to answer while a mail is on
// the wire. The mail components are used only here while a task runs, so a
// connection may stay open on this thread from one task to the next. A task
// carries a copy of everything its mail needs; it touches no widget and no
// document of the window; what only the window's thread may do (ask for the
// password) a task hands to it and waits. The window's thread hears of the
// end of a task, or of such a call, through the wake-up it hands in, and
// takes the outcome under the worker's lock.
//
// One task may wait behind the running one and begin as soon as it ends, so
// that the next mail's dialogue goes on while the window does the step of
// the previous one. Such a task asks before its mail's data whether it may
// go on; the window lets it, or withdraws it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace qc::sending {

class MailWorker {
public:
    using Task = std::function<void()>;
    // Names a task from its start; kEvery stands for all of them.
    using Ticket = std::uint64_t;
    static constexpr Ticket kEvery = std::numeric_limits<Ticket>::max();

    // wake runs on the worker thread after each task and with each call for
    // the window; it only wakes the thread that waits.
    explicit MailWorker(std::function<void()> wake);
    // Lets a running task end (one that asks whether it may go on is told
    // no), then ends the thread.
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

    // Runs the task on the worker, which must be free; it may go on at once.
    Ticket start(Task task);
    // Runs the task once the running one (if any) has ended; it waits before
    // its data until letGoOn or withdraw. At most one task waits behind another.
    Ticket startBehind(Task task);
    // True once the task has ended, or was withdrawn before it began.
    bool ended(Ticket ticket = kEvery) const;
    // Blocks until the task has ended, serving the calls for the window.
    void waitUntilEnded(Ticket ticket = kEvery);
    // The ended task's error, or null when it went through (or was withdrawn).
    std::exception_ptr error(Ticket ticket);

    // In a task: blocks until it may go on (true) or was withdrawn (false).
    bool mayGoOn();
    void letGoOn(Ticket ticket);
    // A task that has not begun does not run; a running one is told no.
    void withdraw(Ticket ticket);

    // In a task: runs call on the waiting thread and returns when it has, with its error.
    void onWindow(const std::function<void()>& call);
    // On the waiting thread: runs the call a task waits for; false when none does.
    bool serveWindowCall();

private:
    struct Queued {
        Ticket ticket;
        Task task;
    };
    void run();
    bool endedLocked(Ticket ticket) const;
    Ticket queue(Task task, bool goesOn);

    std::function<void()> wake_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    Ticket last_ = 0;     // the last ticket handed out
    Ticket running_ = 0;  // 0: none runs
    std::set<Ticket> goOn_;
    std::set<Ticket> withdrawn_;
    std::map<Ticket, std::exception_ptr> errors_;
    bool stopping_ = false;
    const std::function<void()>* windowCall_ = nullptr;
    std::exception_ptr windowError_;
    std::thread thread_;
};

}  // namespace qc::sending
