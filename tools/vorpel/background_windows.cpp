#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>

#include "background.h"

namespace vorpel::tool {

struct Background::Thread {
    std::function<void()> work;
    HANDLE handle = nullptr;
};

namespace {

DWORD WINAPI Run(LPVOID thread) {
    static_cast<Background::Thread*>(thread)->work();
    return 0;
}

}  // namespace

Background::Background(std::function<void()> work) : thread_(new Thread{std::move(work), nullptr}) {
    thread_->handle = CreateThread(nullptr, 0, Run, thread_.get(), 0, nullptr);
    if (thread_->handle == nullptr) {
        // As std::thread does when it cannot start one.
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    }
}

Background::~Background() { Join(); }

void Background::Join() {
    if (thread_->handle != nullptr) {
        WaitForSingleObject(thread_->handle, INFINITE);
        CloseHandle(thread_->handle);
        thread_->handle = nullptr;
    }
}

}  // namespace vorpel::tool
