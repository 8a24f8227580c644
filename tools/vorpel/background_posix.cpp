#include <thread>

#include "background.h"

namespace vorpel::tool {

struct Background::Thread {
    std::thread thread;
};

Background::Background(std::function<void()> work) : thread_(new Thread{std::thread(std::move(work))}) {}

Background::~Background() { Join(); }

void Background::Join() {
    if (thread_->thread.joinable()) {
        thread_->thread.join();
    }
}

}  // namespace vorpel::tool
