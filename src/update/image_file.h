#pragma once
// The firmware image as the update reads it: raw bytes, a page at a time.
// The update reads through the ImageReader interface, so its loop can be
// driven by any source of bytes (a test's failing one, say); ImageFile is
// the file a caller names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "vorpel.h"

namespace vorpel {

// "the image file "PATH"" as a refusal's detail names it.
std::string ImageName(const char* path);

class ImageReader {
public:
    virtual ~ImageReader() = default;
    // Reads up to buffer.size() bytes into buffer and sets *count to the
    // number read. False when the source failed; *count is then meaningless.
    virtual bool Read(std::span<uint8_t> buffer, size_t* count) = 0;
    // True once a read came back short (the end was reached), and from the
    // start when there is nothing to read at all.
    virtual bool AtEnd() const = 0;
    // The number of bytes the image holds, as measured when it was opened:
    // what a complete update programs.
    virtual uint64_t Size() const = 0;
};

class ImageFile final : public ImageReader {
public:
    ImageFile() = default;
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens the file for reading as raw bytes and measures it. -4009 when it
    // cannot be opened; -4002 when it is not a regular file (a FIFO, device,
    // socket or directory) or holds more than `limitBytes`; -5075 when it
    // cannot be read to its end. Each failure leaves nothing open.
    ViStatus Open(const char* path, uint64_t limitBytes);

    // Fails once the file delivers less than was measured at open: a file
    // cut short while it is read is a broken image, not a smaller one.
    bool Read(std::span<uint8_t> buffer, size_t* count) override;
    bool AtEnd() const override { return atEnd_; }
    uint64_t Size() const override { return size_; }

private:
    // Counts the bytes from the current position to the end, stopping once
    // more than `limitBytes` were seen. False on a read error.
    bool Measure(uint64_t limitBytes);
    void Close();

    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t delivered_ = 0;
    bool atEnd_ = true;
};

}  // namespace vorpel
