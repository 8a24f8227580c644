#pragma once
// The file that keeps the simulated cards between programs (its bytes are
// a state image, state_image.h). A program holds it locked, exclusively,
// from its first session's open to its last session's close, so two
// programs never use the card at once and never interleave their saves:
// the second waits for the first, a bounded time. The lock goes with the
// program: one that ends without closing leaves the file as last saved
// and unlocked.
#include <chrono>
#include <string>
#include <string_view>

namespace sim {

class StateFile {
public:
    enum class Outcome {
        Held,      // open and locked
        Locked,    // another program held it throughout the wait
        Unusable,  // it cannot be opened, created or locked, or is no regular file
    };

    StateFile() = default;
    ~StateFile() { Release(); }
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // Opens the file at `path`, creating it and the folders on the way
    // (readable and writable by the user alone) when missing, and locks it, waiting up to `wait` for
    // another program's lock.
    Outcome Acquire(const std::string& path, std::chrono::milliseconds wait);
    bool Held() const;
    // The file's bytes; empty when it cannot be read or is larger than
    // any state image (so it is not one).
    std::string Read() const;
    // Makes `bytes` the file's whole content; false when it cannot.
    bool Write(std::string_view bytes);
    // Unlocks and closes the file, if held.
    void Release();

    // Larger than the image of any card (its 32 MiB flash and memories),
    // and small enough to read whole in a 32-bit process.
    static constexpr size_t kMaxBytes = 64u * 1024u * 1024u;

private:
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace sim
