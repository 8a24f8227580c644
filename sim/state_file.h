#pragma once
// The file that keeps the simulated cards between programs (its bytes are
// a state image, state_image.h), and the lock beside it. A program holds
// the lock, exclusively, from its first session's open to its last
// session's close, so two programs never use the card at once and never
// interleave their saves: the second waits for the first, a bounded time.
// The lock is a file of its own ("<path>.lock"), never replaced: a save
// renames a new file over the state file, and a lock on the old one would
// let the next program lock the new one while this one still works. The
// lock goes with the program: one that ends without closing leaves the
// file as last saved and unlocked.
//
// The state file is only ever read or replaced, never written in place and
// never through a symbolic link: whatever happens, the path holds the last
// whole save or the new one.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

class StateFile {
public:
    enum class Outcome {
        Held,      // locked
        Locked,    // another program held the lock throughout the wait
        Unusable,  // the lock cannot be made or taken, or the path names a folder (Problem() says which)
    };

    // What the path holds, looked at without following a symbolic link.
    struct Found {
        enum class Kind {
            Missing,     // nothing
            File,        // a regular file: `bytes` and `size`
            Link,        // a symbolic link (on Windows any reparse point)
            Special,     // a folder, device, FIFO or socket
            Unreadable,  // it cannot be opened or read: `problem` says why
        };
        Kind kind = Kind::Missing;
        std::string bytes;  // the file's first bytes, as many as asked for
        uint64_t size = 0;  // the whole file's
        std::string problem;
    };

    StateFile() = default;
    ~StateFile() { Release(); }
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // Locks the state file at `path`, waiting up to `wait` for another
    // program's lock; creates the lock file and the folders on the way
    // (the user's alone) when missing.
    Outcome Acquire(const std::string& path, std::chrono::milliseconds wait);
    bool Held() const;
    // Why the last Acquire found the file unusable.
    const std::string& Problem() const { return problem_; }

    // Reads at most `limit` bytes from the front of the state file, so that
    // a huge file costs no more than a small one.
    Found Read(size_t limit) const;

    // Makes `bytes` the state file's content: written to "<path>.new"
    // (created afresh, readable by the user alone), flushed to the disk,
    // renamed over the state file and the folder flushed. Empty when done;
    // otherwise what failed, with the state file as it was.
    std::string Write(std::string_view bytes);

    // Lets the lock go, if held.
    void Release();

    // Larger than the image of any card (its 32 MiB flash and memories),
    // and small enough to read whole in a 32-bit process.
    static constexpr size_t kMaxBytes = 64u * 1024u * 1024u;

private:
    std::string path_;
    std::string problem_;
#if defined(_WIN32)
    void* lock_ = nullptr;
#else
    int lock_ = -1;
#endif
};

}  // namespace sim
