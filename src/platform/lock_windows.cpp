// TryAcquireSRWLockExclusive came with Windows 7.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0601
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include "platform/lock.h"

namespace vorpel::platform {

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

PSRWLOCK Slim(void** slim) { return reinterpret_cast<PSRWLOCK>(slim); }

}  // namespace

void Lock::lock() noexcept { AcquireSRWLockExclusive(Slim(&slim_)); }

bool Lock::try_lock() noexcept { return TryAcquireSRWLockExclusive(Slim(&slim_)) != 0; }

void Lock::unlock() noexcept { ReleaseSRWLockExclusive(Slim(&slim_)); }

}  // namespace vorpel::platform
