#include "sending/mail_worker.h"

#include <stdexcept>

namespace qc::sending {

MailWorker::MailWorker(std::function<void()> ended) : ended_(std::move(ended)) {}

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
    return !task_ && !running_;
}

void MailWorker::waitUntilEnded() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !task_ && !running_; });
}

std::exception_ptr MailWorker::error() const {
    std::lock_guard guard(lock_);
    return error_;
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
        ended_();
        guard.lock();
    }
}

}  // namespace qc::sending
