#include "sending/mail_worker.h"

#include <stdexcept>
#include <utility>

namespace qc::sending {

MailWorker::MailWorker(std::function<void()> wake) : wake_(std::move(wake)) {}

MailWorker::~MailWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MailWorker::start(Task task) {
    {
        std::lock_guard guard(lock_);
        if (task_ || running_) throw std::logic_error("a mail task is still running");
        task_ = std::move(task);
        error_ = nullptr;
        // Started with the first mail, so that a window that never sends has no thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

bool MailWorker::ended() const {
    std::lock_guard guard(lock_);
    return idle();
}

void MailWorker::waitUntilEnded() {
    while (true) {
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return idle() || windowCall_; });
            if (idle()) return;
        }
        serveWindowCall();
    }
}

std::exception_ptr MailWorker::error() const {
    std::lock_guard guard(lock_);
    return error_;
}

void MailWorker::onWindow(const std::function<void()>& call) {
    std::unique_lock guard(lock_);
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
        windowError_ = error;
        windowCall_ = nullptr;
    }
    changed_.notify_all();
    return true;
}

void MailWorker::run() {
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [this] { return stopping_ || task_; });
        if (!task_) return;
        Task task = std::move(*task_);
        task_.reset();
        running_ = true;
        guard.unlock();
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        // The task's copies go here, on the thread that used them.
        task = nullptr;
        guard.lock();
        error_ = error;
        running_ = false;
        guard.unlock();
        changed_.notify_all();
        wake_();
        guard.lock();
    }
}

}  // namespace qc::sending
