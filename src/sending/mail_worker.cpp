/*
 * Runs tasks one at a time on a thread of its own, with room for one more behind the running one.
 * The shared state is guarded by lock_, and changed_ wakes whoever waits for a change in it. A
 * task queued behind another is held at mayGoOn until letGoOn or withdraw names its ticket. A
 * running task can also hand a call to the window's thread and blocks until that thread has served
 * it, so a thread waiting for a task must keep serving such calls.
 */
#include "sending/mail_worker.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qc::sending {

MailWorker::MailWorker(std::function<void()> wake) : wake_(std::move(wake)) {}

MailWorker::~MailWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Waiting tasks are dropped unrun; a running one is not interrupted, and the join waits
        // for it to return.
        queue_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

MailWorker::Ticket MailWorker::queue(Task task, bool goesOn) {
    Ticket ticket;
    {
        std::lock_guard guard(lock_);
        const std::size_t busy = queue_.size() + (running_ ? 1 : 0);
        // start needs an idle worker, while startBehind accepts one task running or waiting; a
        // third task is refused.
        if (busy > (goesOn ? 0U : 1U)) throw std::logic_error("the mail worker is not ready for this task");
        ticket = ++last_;
        if (goesOn) goOn_.insert(ticket);
        queue_.push_back({ticket, std::move(task)});
        // Started with the first mail, so that a window that never sends has no thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
    return ticket;
}

MailWorker::Ticket MailWorker::start(Task task) {
    return queue(std::move(task), true);
}

MailWorker::Ticket MailWorker::startBehind(Task task) {
    return queue(std::move(task), false);
}

bool MailWorker::endedLocked(Ticket ticket) const {
    if (ticket == kEvery) return !running_ && queue_.empty();
    // A ticket taken out of the queue by withdraw counts as ended too, though its task never ran.
    return ticket != running_ &&
           std::none_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.ticket == ticket; });
}

bool MailWorker::ended(Ticket ticket) const {
    std::lock_guard guard(lock_);
    return endedLocked(ticket);
}

void MailWorker::waitUntilEnded(Ticket ticket) {
    while (true) {
        {
            std::unique_lock guard(lock_);
            // A window call must end this wait as well: the task that made it cannot end until it
            // is answered.
            changed_.wait(guard, [&] { return endedLocked(ticket) || windowCall_; });
            if (endedLocked(ticket)) return;
        }
        serveWindowCall();
    }
}

std::exception_ptr MailWorker::error(Ticket ticket) {
    std::lock_guard guard(lock_);
    const auto found = errors_.find(ticket);
    if (found == errors_.end()) return nullptr;
    std::exception_ptr error = found->second;
    // An error is handed out once; asking again for the same ticket gives null.
    errors_.erase(found);
    return error;
}

bool MailWorker::mayGoOn() {
    std::unique_lock guard(lock_);
    const Ticket ticket = running_;
    if (!ticket) return true;  // not asked by a task: nothing waits to be let go on
    changed_.wait(guard, [&] { return stopping_ || goOn_.count(ticket) || withdrawn_.count(ticket); });
    // Withdrawal wins even when letGoOn came first.
    return !stopping_ && !withdrawn_.count(ticket);
}

void MailWorker::letGoOn(Ticket ticket) {
    {
        std::lock_guard guard(lock_);
        // An entry for an ended ticket would stay in goOn_, as run() clears it only when the task
        // ends.
        if (endedLocked(ticket)) return;
        goOn_.insert(ticket);
    }
    changed_.notify_all();
}

void MailWorker::withdraw(Ticket ticket) {
    {
        std::lock_guard guard(lock_);
        const auto waiting =
            std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.ticket == ticket; });
        if (waiting != queue_.end()) {
            queue_.erase(waiting);
            goOn_.erase(ticket);
        } else if (ticket == running_) {
            // The running task is only marked: its next mayGoOn returns false, but work already
            // past that point continues.
            withdrawn_.insert(ticket);
        } else {
            errors_.erase(ticket);  // it ended, and its mail is of no further concern
        }
    }
    changed_.notify_all();
}

void MailWorker::onWindow(const std::function<void()>& call) {
    std::unique_lock guard(lock_);
    // A pointer to the caller's function is enough, because this method does not return before
    // windowCall_ is cleared.
    windowCall_ = &call;
    windowError_ = nullptr;
    guard.unlock();
    changed_.notify_all();
    wake_();
    guard.lock();
    changed_.wait(guard, [this] { return !windowCall_; });
    if (windowError_) std::rethrow_exception(std::exchange(windowError_, nullptr));
}

bool MailWorker::serveWindowCall() {
    const std::function<void()>* call;
    {
        std::lock_guard guard(lock_);
        call = windowCall_;
    }
    if (!call) return false;
    std::exception_ptr error;
    try {
        (*call)();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard guard(lock_);
        // Stored under the same lock that clears windowCall_, so onWindow finds the error when it
        // wakes.
        windowError_ = error;
        windowCall_ = nullptr;
    }
    changed_.notify_all();
    return true;
}

void MailWorker::run() {
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        running_ = next.ticket;
        // The task runs unlocked, since mayGoOn and onWindow take lock_ themselves.
        guard.unlock();
        std::exception_ptr error;
        try {
            next.task();
        } catch (...) {
            error = std::current_exception();
        }
        // The task's copies go here, on the thread that used them.
        next.task = nullptr;
        guard.lock();
        // A withdrawn task's error is of no concern: its mail did not go.
        if (error && !withdrawn_.count(next.ticket)) errors_[next.ticket] = std::move(error);
        goOn_.erase(next.ticket);
        withdrawn_.erase(next.ticket);
        // Cleared after the error is stored and under the same lock, so whoever sees the ticket
        // ended can already fetch its error.
        running_ = 0;
        guard.unlock();
        changed_.notify_all();
        wake_();
        guard.lock();
    }
}

}  // namespace qc::sending
