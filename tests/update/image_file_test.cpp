// The image file as the update reads it: its size check at open and the
// page-sized reads that end the way a stream's end-of-file does.
#include "update/image_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vorpel {
namespace {

class ImageFileTest : public ::testing::Test {
protected:
    ~ImageFileTest() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, size_t bytes) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < bytes; ++i) {
            out.put(static_cast<char>(i & 0xFF));
        }
        return path.string();
    }

    // The byte counts of every read until the file reports its end.
    static std::vector<size_t> ReadAll(ImageFile& image) {
        std::vector<size_t> counts;
        std::array<uint8_t, 256> page{};
        while (!image.AtEnd() && counts.size() < 100) {
            size_t count = 0;
            EXPECT_TRUE(image.Read(page, &count));
            counts.push_back(count);
        }
        return counts;
    }

    // Unique, so the suites of several build trees can run side by side.
    std::filesystem::path dir_ =
        std::filesystem::path(::testing::TempDir()) / ("vorpel_image_" + std::to_string(std::random_device{}()));

    void SetUp() override { std::filesystem::create_directories(dir_); }
};

TEST_F(ImageFileTest, ReadsEndLikeAStream) {
    struct Case {
        size_t bytes;
        std::vector<size_t> reads;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {300, {256, 44}}, {512, {256, 256, 0}}};
    for (const Case& c : cases) {
        ImageFile image;
        ASSERT_EQ(image.Open(Write("image.bin", c.bytes).c_str(), 1000), VI_SUCCESS);
        EXPECT_EQ(image.Size(), c.bytes);
        EXPECT_EQ(ReadAll(image), c.reads) << c.bytes << " bytes";
    }
}

TEST_F(ImageFileTest, ReadsTheFileFromItsStartAfterMeasuring) {
    ImageFile image;
    ASSERT_EQ(image.Open(Write("image.bin", 70000).c_str(), 100000), VI_SUCCESS);
    EXPECT_EQ(image.Size(), 70000u);
    std::array<uint8_t, 256> page{};
    size_t count = 0;
    ASSERT_TRUE(image.Read(page, &count));
    ASSERT_EQ(count, 256u);
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[255], 255);
}

TEST_F(ImageFileTest, OpenRefusals) {
    ImageFile image;
    const std::string path = Write("image.bin", 4097);
    EXPECT_EQ(image.Open(path.c_str(), 4097), VI_SUCCESS);
    EXPECT_EQ(image.Open(path.c_str(), 4096), VORPEL_ERROR_INVALID_VALUE) << "one byte over the limit";
    EXPECT_TRUE(image.AtEnd());
    EXPECT_EQ(image.Open((dir_ / "missing.bin").string().c_str(), 4096), VORPEL_ERROR_OPEN_FILE);
    EXPECT_EQ(image.Open(dir_.string().c_str(), 4096), VORPEL_ERROR_INVALID_VALUE) << "not a regular file";
    EXPECT_TRUE(image.AtEnd());
}

}  // namespace
}  // namespace vorpel
