#include "update/image_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "platform/regular_file.h"

namespace vorpel {

std::string ImageName(const char* path) {
    constexpr size_t kShown = 120;
    return "the image file " + QuotedText(path, kShown);
}

ImageFile::~ImageFile() { Close(); }

void ImageFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    size_ = 0;
    delivered_ = 0;
    atEnd_ = true;
}

bool ImageFile::Measure(uint64_t limitBytes) {
    // Read rather than seek: it works the same for every file size on every
    // platform, and a file that cannot be read to its end is found before
    // the card is touched.
    std::array<uint8_t, 64 * 1024> scratch{};
    size_ = 0;
    while (size_ <= limitBytes) {
        const size_t got = std::fread(scratch.data(), 1, scratch.size(), file_);
        size_ += got;
        if (got < scratch.size()) {
            break;
        }
    }
    return std::ferror(file_) == 0;
}

ViStatus ImageFile::Open(const char* path, uint64_t limitBytes) {
    Close();
    switch (platform::OpenRegularFileForReading(path, &file_)) {
        case platform::RegularFileOpen::kOpened:
            break;
        case platform::RegularFileOpen::kCannotOpen:
            return Refuse(
                VORPEL_ERROR_OPEN_FILE, 0,
                ImageName(path) +
                    (errno == ENOENT ? " does not exist" : std::string(" cannot be opened: ") + std::strerror(errno)));
        case platform::RegularFileOpen::kNotRegularFile:
            return Refuse(VORPEL_ERROR_INVALID_VALUE, 0,
                          ImageName(path) + " is not a regular file (a directory, a device or a pipe), not an image");
    }
    if (!Measure(limitBytes) || std::fseek(file_, 0, SEEK_SET) != 0) {
        Close();
        return VORPEL_ERROR_VISA_FILE_IO;
    }
    if (size_ > limitBytes) {
        Close();
        return Refuse(VORPEL_ERROR_INVALID_VALUE, 0,
                      ImageName(path) + " holds more than the card's update region of " +
                          std::to_string(limitBytes / (1024 * 1024)) + " MiB (" + std::to_string(limitBytes) +
                          " bytes)");
    }
    atEnd_ = size_ == 0;
    return VI_SUCCESS;
}

bool ImageFile::Read(std::span<uint8_t> buffer, size_t* count) {
    // Never more than was measured at open: a file that grows while it is
    // read cannot push the image past the size that was checked.
    const uint64_t remaining = size_ - delivered_;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer.size(), remaining));
    const size_t got = file_ == nullptr ? 0 : std::fread(buffer.data(), 1, wanted, file_);
    // Fewer bytes than remain by the measure means the file shrank (or its
    // read failed) after it was measured.
    if (got < wanted || (file_ != nullptr && std::ferror(file_) != 0)) {
        return false;
    }
    delivered_ += got;
    *count = got;
    // A read shorter than the buffer is the end, as with any stream: an
    // image of whole pages ends with a read of nothing.
    atEnd_ = got < buffer.size();
    return true;
}

}  // namespace vorpel
