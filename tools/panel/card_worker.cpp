#include "card_worker.h"

namespace vorpel::panel {

CardWorker::CardWorker(ViSession vi, Task idle, std::chrono::milliseconds idleEvery)
    : vi_(vi), idle_(std::move(idle)), idleEvery_(idleEvery), thread_([this] { Loop(); }) {}

CardWorker::~CardWorker() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CardWorker::Post(Task task) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void CardWorker::Loop() {
    auto nextIdle = std::chrono::steady_clock::now() + idleEvery_;
    while (true) {
        Task task;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait_until(hold, nextIdle, [this] { return stopping_ || !queue_.empty(); });
            if (!queue_.empty()) {
                task = std::move(queue_.front());
                queue_.pop_front();
            } else if (stopping_) {
                return;
            }
        }
        if (task) {
            task(vi_);
            continue;
        }
        if (idle_ && std::chrono::steady_clock::now() >= nextIdle) {
            idle_(vi_);
            nextIdle = std::chrono::steady_clock::now() + idleEvery_;
        }
    }
}

}  // namespace vorpel::panel
