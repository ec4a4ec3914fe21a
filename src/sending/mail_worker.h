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
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qc::sending {

class MailWorker {
public:
    using Task = std::function<void()>;

    // wake runs on the worker thread after each task and with each call for
    // the window; it only wakes the thread that waits.
    explicit MailWorker(std::function<void()> wake);
    // Lets a running task end, then ends the thread.
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

    // Runs the task on the worker; one task at a time.
    void start(Task task);
    // True once the task started last has ended (and before any was started).
    bool ended() const;
    // Blocks until the task has ended.
    void waitUntilEnded();
    // The ended task's error, or null when it went through.
    std::exception_ptr error() const;

    // In a task: runs call on the waiting thread and returns when it has, with its error.
    void onWindow(const std::function<void()>& call);
    // On the waiting thread: runs the call a task waits for; false when none does.
    bool serveWindowCall();

private:
    void run();
    bool idle() const { return !task_ && !running_; }

    std::function<void()> wake_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Task> task_;
    bool running_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    const std::function<void()>* windowCall_ = nullptr;
    std::exception_ptr windowError_;
    std::thread thread_;
};

}  // namespace qc::sending
