#pragma once
// A few threads that run the API's handlers, so the server's one event
// loop never waits for the card: a handler may wait for the card's thread,
// the loop keeps reading, answering and dropping every other connection.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorpel::panel {

class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(size_t threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Queues `task`; false (and the task not run) once Stop has begun.
    bool Post(Task task);
    // Takes no more tasks, runs those queued, waits for all to end.
    void Stop();

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vorpel::panel
