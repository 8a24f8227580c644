#pragma once
// A function run on a thread of its own, until Join (or the destructor):
// std::thread where the C++ library has one (background_posix.cpp); the
// win32 thread model of MinGW has none (background_windows.cpp).
#include <functional>
#include <memory>

namespace vorpel::tool {

class Background {
public:
    explicit Background(std::function<void()> work);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Waits until the function has returned.
    void Join();

    struct Thread;  // each system's own

private:
    std::unique_ptr<Thread> thread_;
};

}  // namespace vorpel::tool
