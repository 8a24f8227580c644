// Firmware images as the update reads them: any bytes in a file, a size
// limit near the image's size, and sometimes a file that grows after it was
// opened. The image opens exactly when it fits the limit, and reading it a
// page at a time, as the update does, gives back exactly its bytes: never
// more than were measured at open, ending with the short read of a stream.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "update/image_file.h"

using namespace vorpel;

namespace {

constexpr size_t kPage = 256;

// Where this process writes its images: in memory when /dev/shm exists.
const std::string& ImagePath() {
    static const std::string path = [] {
        std::error_code ignored;
        const std::filesystem::path shm("/dev/shm");
        const std::filesystem::path dir =
            std::filesystem::is_directory(shm, ignored) ? shm : std::filesystem::temp_directory_path();
        return (dir / ("vorpel_fuzz_image_" + std::to_string(static_cast<unsigned long>(::getpid())) + ".bin"))
            .string();
    }();
    return path;
}

void Append(const std::string& path, const uint8_t* bytes, size_t count, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    fuzz::Require(file != nullptr, "the fuzzer can write its image file");
    fuzz::Require(std::fwrite(bytes, 1, count, file) == count && std::fclose(file) == 0, "the image file is written");
}

// The input's image on disk, removed when the input is done: libFuzzer
// ends the process without running destructors, so a file kept for the
// whole run would be left behind.
class ScratchImage {
public:
    explicit ScratchImage(const std::vector<uint8_t>& bytes) { Append(Path(), bytes.data(), bytes.size(), "wb"); }
    ~ScratchImage() { std::remove(Path().c_str()); }
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;

    const std::string& Path() const { return ImagePath(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t flags = input.Byte();
    const int slack = static_cast<int>(input.Byte()) - 128;
    const std::vector<uint8_t> image(input.Rest(), input.Rest() + input.Left());
    const bool grows = (flags & 1) != 0;

    const ScratchImage scratch(image);
    const std::string& path = scratch.Path();
    const int64_t wantedLimit = static_cast<int64_t>(image.size()) + slack;
    const uint64_t limit = wantedLimit < 0 ? 0 : static_cast<uint64_t>(wantedLimit);

    ImageFile file;
    const ViStatus status = file.Open(path.c_str(), limit);
    if (image.size() > limit) {
        fuzz::Require(status == VORPEL_ERROR_INVALID_VALUE, "an image over the limit is refused");
        fuzz::Require(file.AtEnd(), "a refused image reads as ended");
        return 0;
    }
    fuzz::Require(status == VI_SUCCESS, "an image within the limit opens");
    fuzz::Require(file.Size() == image.size(), "the image is measured");
    if (grows) {
        Append(path, image.data(), image.size(), "ab");
        const uint8_t extra = 0xA5;
        Append(path, &extra, 1, "ab");
    }

    std::vector<uint8_t> read;
    size_t reads = 0;
    while (!file.AtEnd()) {
        uint8_t page[kPage];
        size_t count = kPage + 1;
        fuzz::Require(file.Read(page, &count), "a readable image reads");
        fuzz::Require(count <= kPage, "a read fits the page");
        read.insert(read.end(), page, page + count);
        ++reads;
        fuzz::Require(reads <= image.size() / kPage + 1, "the reads end");
    }
    fuzz::Require(read == image, "the pages are the image, and nothing past the size measured at open");
    fuzz::Require(reads == (image.empty() ? 0 : image.size() / kPage + 1), "one read per page and a short last one");
    return 0;
}
