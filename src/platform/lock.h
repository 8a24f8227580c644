#pragma once
// A plain lock for the library's shared state, usable with std::lock_guard.
// The C++ library's std::mutex where it has one; on Windows a slim
// reader/writer lock held exclusively, since the 32-bit Windows build's C++
// library (win32 thread model) has no std::mutex.
#if !defined(_WIN32)
#include <mutex>
#endif

namespace vorpel::platform {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

#if defined(_WIN32)
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    void* slim_ = nullptr;  // an SRWLOCK: one pointer, all zero when free
#else
    void lock() noexcept { mutex_.lock(); }
    bool try_lock() noexcept { return mutex_.try_lock(); }
    void unlock() noexcept { mutex_.unlock(); }

private:
    std::mutex mutex_;
#endif
};

}  // namespace vorpel::platform
