#pragma once
// The one thread that talks to the card. Every card call of the panel runs
// here, one after the other, on the one session: the library serializes
// calls on a session anyway, and a thread of our own keeps a long job (a
// commit, a self-calibration, an update) from holding an HTTP thread. When
// nothing is queued it runs the idle task (the refresh of the card's state).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "vorpel.h"

namespace vorpel::panel {

class CardWorker {
public:
    using Task = std::function<void(ViSession)>;

    CardWorker(ViSession vi, Task idle, std::chrono::milliseconds idleEvery);
    CardWorker(const CardWorker&) = delete;
    CardWorker& operator=(const CardWorker&) = delete;
    // Finishes what is queued, then ends the thread.
    ~CardWorker();

    // Runs `call` on the card's thread and waits for its result.
    template <typename Call>
    auto Run(Call call) -> decltype(call(ViSession{})) {
        using Result = decltype(call(ViSession{}));
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> result = promise->get_future();
        Post([promise, call](ViSession vi) mutable {
            if constexpr (std::is_void_v<Result>) {
                call(vi);
                promise->set_value();
            } else {
                promise->set_value(call(vi));
            }
        });
        return result.get();
    }

    // Queues `task` without waiting for it.
    void Post(Task task);

private:
    void Loop();

    ViSession vi_;
    Task idle_;
    std::chrono::milliseconds idleEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vorpel::panel
