// The firmware update against the simulated card: the flash it leaves
// behind, the progress lines, the protocol time on the virtual clock, and
// how each failure ends the update without rolling anything back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/session_table.h"
#include "output/access_lines.h"
#include "platform/trace.h"
#include "serial_flash.h"
#include "support/sim_fixture.h"
#include "update/firmware_update.h"

namespace vorpel {
namespace {

using sim::FlashOutcome;
using sim::SerialFlash;

// The region runs from 0x900000 up to 0x1300000 and holds exactly kBlocks blocks: 160 × 0x10000 is
// 10 MiB.
constexpr uint32_t kRegionStart = 0x900000;
constexpr uint32_t kRegionBytes = 10u * 1024u * 1024u;
constexpr uint32_t kBlockBytes = 0x10000;
constexpr int kBlocks = 160;

// The protocol, in register writes (each one read back, then 2 ms):
// a write enable is 8 writes and 10 ms, a block erase 12 writes and
// 1500 ms, a page program of n bytes 13 + n writes and 50 ms.
constexpr int kWriteEnableWrites = 8;
constexpr int kEraseWrites = 12;
// Each block costs 10 ms for its write enable, 1500 ms for its erase and 2 ms for each of its 20
// register writes, 1550 ms in all, so erasing the region takes 248000 ms.
constexpr uint64_t kEraseRegionMs = kBlocks * (10 + 1500 + 2 * (kWriteEnableWrites + kEraseWrites));
// A full 256-byte page takes 60 + 2 × 277 = 614 ms, a 44-byte page 190 ms, and an empty page 102
// ms.
constexpr uint64_t PageMs(uint64_t bytes) { return 10 + 50 + 2 * (kWriteEnableWrites + 13 + bytes); }
// VISA calls: every write is a write and a read-back when it reads back.
constexpr uint64_t kEraseBlockCalls = 2 * (kWriteEnableWrites + kEraseWrites);

// The bytes are pseudo-random but seeded with the count, so a given image size always yields the
// same image; each byte keeps the low eight bits of one draw.
std::vector<uint8_t> ImageBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    std::mt19937 random(static_cast<unsigned>(count));
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

class FirmwareUpdate : public testing::OpenedSessionTest {
protected:
    // A failed ASSERT here ends the test before its body runs. The trace is cleared after the
    // session is open, so Pauses counts only what the test's own calls leave behind.
    void SetUp() override {
        OpenedSessionTest::SetUp();
        flash = card.FindPart<SerialFlash>();
        ASSERT_NE(flash, nullptr);
        std::filesystem::create_directories(dir_);
        visa.ClearTrace();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Every call overwrites the same file. The stream closes when the function returns, so the
    // bytes are on disk before the caller uses the path.
    std::string WriteImage(const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = dir_ / "image.bin";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Makes one whole register write fail: its 12 writes and 11 read-backs,
    // starting with the given VISA call from now.
    void FailWriteAtCall(uint64_t call) {
        for (uint64_t i = 0; i < 23; ++i) {
            visa.FailNthCall(call + i, VI_ERROR_IO);
        }
    }

    // Counts Pause entries of exactly ms: 1500 per erase, 10 per write enable and 50 per page
    // program. The 2 ms pauses after register writes are not counted here and show only in
    // visa.NowMs().
    int Pauses(unsigned ms) const {
        int count = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            count += entry.call == sim::Call::Pause && entry.value == ms ? 1 : 0;
        }
        return count;
    }

    // The write enable and erase of each of the first `blocks` blocks.
    static void ExpectRegionErase(const std::vector<sim::FlashCommand>& commands, int blocks) {
        ASSERT_GE(commands.size(), static_cast<size_t>(2 * blocks));
        for (int k = 0; k < blocks; ++k) {
            const sim::FlashCommand& enable = commands[static_cast<size_t>(2 * k)];
            const sim::FlashCommand& erase = commands[static_cast<size_t>(2 * k + 1)];
            EXPECT_EQ(enable.opcode, sim::kOpWriteEnable);
            EXPECT_EQ(enable.outcome, FlashOutcome::Done);
            EXPECT_EQ(erase.opcode, sim::kOpBlockErase) << "block " << k;
            EXPECT_EQ(erase.address, kRegionStart + static_cast<uint32_t>(k) * kBlockBytes);
            EXPECT_EQ(erase.outcome, FlashOutcome::Done);
        }
    }

    SerialFlash* flash = nullptr;
    std::filesystem::path dir_ =
        std::filesystem::path(::testing::TempDir()) / ("vorpel_update_" + std::to_string(std::random_device{}()));
};

// lines is the exact trace text expected, and pages gives the address and length of each page
// program in order.
struct UpdateCase {
    const char* name;
    size_t bytes;
    const char* lines;
    std::vector<std::pair<uint32_t, uint32_t>> pages;  // address, bytes
};

void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class FirmwareUpdateOfImage : public FirmwareUpdate, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(FirmwareUpdateOfImage, ErasesThenProgramsPageByPage) {
    const UpdateCase& c = GetParam();
    const std::vector<uint8_t> image = ImageBytes(c.bytes);
    const std::string path = WriteImage(image);
    // The bytes just outside the region are read before the update, so the checks afterwards can
    // show that nothing beyond the region changed.
    const uint8_t beforeRegion = flash->Byte(kRegionStart - 1);
    const uint8_t afterRegion = flash->Byte(kRegionStart + kRegionBytes);

    testing::CapturedTrace trace;
    ASSERT_EQ(Vorpel_OnlineUpdate_U45(vi, path.c_str()), VI_SUCCESS);
    EXPECT_EQ(trace.Text(), c.lines);

    // The flash: the image, erased bytes to the end of the region, and the
    // flash around the region as it was.
    EXPECT_EQ(flash->Contents(kRegionStart, static_cast<uint32_t>(c.bytes)), image);
    // For 300 bytes, the other 65236 bytes of the first block must read as erased.
    const uint32_t restOfBlock = kBlockBytes - static_cast<uint32_t>(c.bytes);
    EXPECT_EQ(flash->Contents(kRegionStart + static_cast<uint32_t>(c.bytes), restOfBlock),
              std::vector<uint8_t>(restOfBlock, 0xFF));
    // The region's last byte lies in block 159, so it shows that the whole region was erased and
    // not just the blocks the image needed.
    EXPECT_EQ(flash->Byte(kRegionStart + kRegionBytes - 1), 0xFF);
    EXPECT_EQ(flash->Byte(kRegionStart - 1), beforeRegion);
    EXPECT_EQ(flash->Byte(kRegionStart + kRegionBytes), afterRegion);

    // Every transaction, as the flash decoded it.
    const std::vector<sim::FlashCommand>& commands = flash->Commands();
    // There are two commands per block and two per page: 324 for the 300-byte image and 326 for
    // the 512-byte one.
    ASSERT_EQ(commands.size(), 2 * kBlocks + 2 * c.pages.size());
    ExpectRegionErase(commands, kBlocks);
    // For 300 bytes the total is 248000 + 614 + 190 = 248804 ms, and for 512 bytes it is 248000 +
    // 614 + 614 + 102 = 249330 ms.
    uint64_t expectedMs = kEraseRegionMs;
    for (size_t p = 0; p < c.pages.size(); ++p) {
        const sim::FlashCommand& enable = commands[2 * kBlocks + 2 * p];
        const sim::FlashCommand& program = commands[2 * kBlocks + 2 * p + 1];
        EXPECT_EQ(enable.opcode, sim::kOpWriteEnable);
        EXPECT_EQ(program.opcode, sim::kOpPageProgram);
        EXPECT_EQ(program.address, c.pages[p].first) << "page " << p;
        EXPECT_EQ(program.dataBytes, c.pages[p].second) << "page " << p;
        EXPECT_EQ(program.outcome, FlashOutcome::Done);
        EXPECT_EQ(program.bitsNotSet, 0u) << "programmed over erased flash only";
        expectedMs += PageMs(c.pages[p].second);
    }

    // The protocol's time, which the virtual clock lets pass at once.
    EXPECT_EQ(Pauses(1500), kBlocks);
    // There is one 10 ms pause per write enable, which means one per erased block and one per
    // page.
    EXPECT_EQ(Pauses(10), kBlocks + static_cast<int>(c.pages.size()));
    EXPECT_EQ(Pauses(50), static_cast<int>(c.pages.size()));
    EXPECT_EQ(Pauses(1), 0) << "the update reads no register";
    // A matching total shows the update paused for exactly the protocol's time and no longer.
    EXPECT_EQ(visa.NowMs(), expectedMs);
    EXPECT_EQ(session->lastErrorCode, 0);
}

// Each page leaves two lines. The first gives the bytes read so far, this read's length and the
// address. The second gives the address's four bytes in hex from the high end, so 0x900100 prints
// as 0-90-1-0.
INSTANTIATE_TEST_SUITE_P(
    Images, FirmwareUpdateOfImage,
    ::testing::Values(UpdateCase{"ThreeHundredBytes",
                                 300,
                                 "while 1 tempLen 256 len 256 addr 900000\r\n"
                                 "\n addr=900000 : 0-90-0-0\r\n"
                                 "while 2 tempLen 300 len 44 addr 900100\r\n"
                                 "\n addr=900100 : 0-90-1-0\r\n"
                                 "Success\r\n",
                                 {{0x900000, 256}, {0x900100, 44}}},
                      // Whole pages end with a read of nothing, programmed as
                      // an empty page just past the image.
                      UpdateCase{"TwoWholePages",
                                 512,
                                 "while 1 tempLen 256 len 256 addr 900000\r\n"
                                 "\n addr=900000 : 0-90-0-0\r\n"
                                 "while 2 tempLen 512 len 256 addr 900100\r\n"
                                 "\n addr=900100 : 0-90-1-0\r\n"
                                 "while 3 tempLen 512 len 0 addr 900200\r\n"
                                 "\n addr=900200 : 0-90-2-0\r\n"
                                 "Success\r\n",
                                 {{0x900000, 256}, {0x900100, 256}, {0x900200, 0}}}),
    [](const ::testing::TestParamInfo<UpdateCase>& param) { return std::string(param.param.name); });

// If a FIFO's reader is still waiting for a writer after a generous time,
// opens the writing end and closes it again, so a call that hangs there
// fails its test instead of stopping the suite.
class FifoWatchdog {
public:
    // The thread starts in the initialiser list, which runs in declaration order; thread_ is
    // declared last, so every member Watch uses exists before Watch runs.
    explicit FifoWatchdog(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    // done_ is set under the lock and the wait has a predicate, so a destructor that runs before
    // Watch starts waiting still stops it at once. join keeps the thread from outliving the
    // object.
    ~FifoWatchdog() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool Fired() const { return fired_; }

private:
    void Watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        // This returns true when done_ was set, so only a 15 s timeout goes on to fire.
        if (wake_.wait_for(hold, std::chrono::seconds(15), [this] { return done_; })) {
            return;
        }
        fired_ = true;
        // A non-blocking open for writing fails when no reader has the FIFO open. Otherwise it
        // releases the reader blocked in open, and that reader sees end-of-file once this end is
        // closed.
        const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // It is atomic because the test thread reads it through Fired() while the watch thread may
    // still be setting it.
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// A listening socket's file, which no open() can read.
class SocketFile {
public:
    // bind places the socket file at path. strncpy leaves the last byte of the zeroed sun_path as
    // its terminator, so an overlong path is cut short. The file itself goes away with the
    // directory in TearDown.
    explicit SocketFile(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool Bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST_F(FirmwareUpdate, RefusalsBeforeAnyRegisterTraffic) {
    const std::filesystem::path oversized = dir_ / "oversized.bin";
    // One byte is written, and the file is then grown to kRegionBytes + 1 = 10485761 bytes.
    std::ofstream(oversized, std::ios::binary).put('\x5A');
    // One byte more than the region holds.
    std::filesystem::resize_file(oversized, kRegionBytes + 1);
    const std::filesystem::path empty = dir_ / "empty.bin";
    std::ofstream(empty, std::ios::binary).close();
    const std::filesystem::path fifo = dir_ / "image.fifo";
    // Opening this FIFO for reading with no writer blocks, and the watchdog below guards against
    // that.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path socketPath = dir_ / "image.socket";
    const SocketFile socketFile(socketPath.string());
    ASSERT_TRUE(socketFile.Bound());

    struct Case {
        const char* name;
        ViSession vi;
        std::string path;
        bool nullPath;
        ViStatus status;
        ViStatus recorded;
    };
    const Case cases[] = {
        {"missing file", vi, (dir_ / "missing.bin").string(), false, VORPEL_ERROR_OPEN_FILE, VORPEL_ERROR_OPEN_FILE},
        {"image larger than the region", vi, oversized.string(), false, VORPEL_ERROR_INVALID_VALUE,
         VORPEL_ERROR_INVALID_VALUE},
        {"empty image", vi, empty.string(), false, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"FIFO without a writer", vi, fifo.string(), false, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"socket", vi, socketPath.string(), false, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"device", vi, "/dev/null", false, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"directory", vi, dir_.string(), false, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"no path", vi, "", true, VORPEL_ERROR_INVALID_VALUE, VORPEL_ERROR_INVALID_VALUE},
        {"unknown session", vi + 1000, oversized.string(), false, VORPEL_ERROR_DEVICE_NOT_FOUND, 0},
    };
    // It is created before the loop and lives to the end of the test, so it covers every case; its
    // destructor ends the wait.
    const FifoWatchdog watchdog(fifo.string());
    // The unknown-session case uses the oversized file and still gets DEVICE_NOT_FOUND, so the
    // session is looked up before the file is examined. With no session to record the error in,
    // the open session's lastErrorCode stays 0.
    for (const Case& c : cases) {
        testing::CapturedTrace trace;
        // Both are reset before each case, so lastErrorCode and RegisterTrace reflect only this
        // call.
        session->lastErrorCode = 0;
        visa.ClearTrace();
        EXPECT_EQ(Vorpel_OnlineUpdate_U45(c.vi, c.nullPath ? nullptr : c.path.c_str()), c.status) << c.name;
        EXPECT_EQ(session->lastErrorCode, c.recorded) << c.name;
        EXPECT_TRUE(RegisterTrace().empty()) << c.name;
        EXPECT_EQ(trace.Text(), "") << c.name;
    }
    EXPECT_FALSE(watchdog.Fired()) << "the update waited for the FIFO's writer";
    EXPECT_TRUE(flash->Commands().empty());
}

// The image file is cut to 4 KiB as its first page is programmed: the
// update must not pass the bytes it never got off as the whole image.
TEST_F(FirmwareUpdate, AnImageCutShortWhileItIsProgrammedEndsWithAReadFailure) {
    constexpr size_t kImageBytes = 65536;
    const std::vector<uint8_t> image = ImageBytes(kImageBytes);
    const std::string path = WriteImage(image);
    std::string lines;
    // The sink runs once for each trace line. It cuts the file to 4096 bytes only on the first
    // line, while lines is still empty.
    platform::SetTraceSinkForTesting([&](std::string_view line) {
        if (lines.empty()) {
            std::filesystem::resize_file(path, 4096);
        }
        lines += line;
    });
    const ViStatus status = Vorpel_OnlineUpdate_U45(vi, path.c_str());
    // The sink is reset so that later tests do not call a lambda whose captured locals are gone.
    platform::SetTraceSinkForTesting({});

    size_t programmed = 0;
    for (const sim::FlashCommand& command : flash->Commands()) {
        programmed += command.opcode == sim::kOpPageProgram ? command.dataBytes : 0;
    }
    EXPECT_EQ(status, VORPEL_ERROR_VISA_FILE_IO) << programmed << " of " << kImageBytes << " bytes programmed";
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_FILE_IO);
    EXPECT_EQ(lines.find("Success"), std::string::npos);
    EXPECT_LT(programmed, kImageBytes);
    // Whatever was programmed must equal the start of the image.
    EXPECT_EQ(flash->Contents(kRegionStart, static_cast<uint32_t>(programmed)),
              std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(programmed)));
}

// A VISA failure while the region is erased ends the update: the blocks
// before the failing one stay erased, the rest keep their old contents.
class FirmwareUpdateEraseFailure : public FirmwareUpdate, public ::testing::WithParamInterface<int> {};

TEST_P(FirmwareUpdateEraseFailure, KeepsWhatWasErased) {
    const int failingBlock = GetParam();
    // Each earlier block took 40 calls and the failing block's write enable takes 16 more. So the
    // failure set up next starts at call 17 for block 0, and at 3 × 40 + 16 + 1 = 137 for block 3.
    const std::string path = WriteImage(ImageBytes(300));
    // The erase transaction opens with its strobe, after the block's write
    // enable.
    FailWriteAtCall(static_cast<uint64_t>(failingBlock) * kEraseBlockCalls + 2 * kWriteEnableWrites + 1);
    testing::CapturedTrace trace;
    EXPECT_EQ(Vorpel_OnlineUpdate_U45(vi, path.c_str()), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(trace.Text(), "") << "no page is programmed";

    const std::vector<sim::FlashCommand>& commands = flash->Commands();
    // The commands are the earlier blocks' enable-and-erase pairs plus the failing block's write
    // enable; the failed erase never appears as a command.
    ASSERT_EQ(commands.size(), static_cast<size_t>(2 * failingBlock + 1));
    ExpectRegionErase(commands, failingBlock);
    EXPECT_EQ(commands.back().opcode, sim::kOpWriteEnable);
    // Blocks before the failing one read 0xFF, while the failing block keeps its factory byte.
    for (int k = 0; k <= failingBlock; ++k) {
        const uint32_t block = kRegionStart + static_cast<uint32_t>(k) * kBlockBytes;
        EXPECT_EQ(flash->Byte(block), k < failingBlock ? 0xFF : SerialFlash::FactoryByte(block)) << "block " << k;
    }
    EXPECT_EQ(Pauses(1500), failingBlock);
}

// With block 0 the failure comes before anything is erased; with block 3 the earlier erasures are
// seen to stay.
INSTANTIATE_TEST_SUITE_P(Blocks, FirmwareUpdateEraseFailure, ::testing::Values(0, 3),
                         ::testing::PrintToStringParamName());

TEST_F(FirmwareUpdate, FailureWhileProgrammingKeepsTheWholePagesBeforeIt) {
    const std::vector<uint8_t> image = ImageBytes(300);
    // The failing call is 160 × 40 + 2 × 277 + 2 × 63 + 1 = 7081: the whole erase, the whole first
    // page, then the second page's calls up to its data bytes.
    const std::string path = WriteImage(image);
    // The second page's data-phase write: after the erase, the first page,
    // and the second page's write enable, set-up, command, address and data.
    FailWriteAtCall(kBlocks * kEraseBlockCalls + 2 * (kWriteEnableWrites + 13 + 256) +
                    2 * (kWriteEnableWrites + 6 + 5 + 44) + 1);
    testing::CapturedTrace trace;
    EXPECT_EQ(Vorpel_OnlineUpdate_U45(vi, path.c_str()), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(trace.Text(),
              "while 1 tempLen 256 len 256 addr 900000\r\n"
              "\n addr=900000 : 0-90-0-0\r\n"
              "while 2 tempLen 300 len 44 addr 900100\r\n"
              "\n addr=900100 : 0-90-1-0\r\n");
    const std::vector<sim::FlashCommand>& commands = flash->Commands();
    // The commands are every erase pair, the first page's enable and program, and the second
    // page's enable only.
    ASSERT_EQ(commands.size(), 2u * kBlocks + 3u) << "the second page was never started";
    EXPECT_EQ(commands.back().opcode, sim::kOpWriteEnable);
    EXPECT_EQ(flash->Contents(kRegionStart, 256), std::vector<uint8_t>(image.begin(), image.begin() + 256));
    // The 44 bytes after the first page stay erased.
    EXPECT_EQ(flash->Contents(kRegionStart + 256, 44), std::vector<uint8_t>(44, 0xFF));
}

// An image source that claims `size` bytes and delivers the given counts in
// turn, a negative count being a read that fails.
class ScriptedImage : public ImageReader {
public:
    // reads holds one scripted result per Read call, and Size reports size whatever the reads
    // deliver.
    ScriptedImage(uint64_t size, std::vector<int> reads) : size_(size), reads_(std::move(reads)) {}
    // Read fails once the script is used up or on a negative entry, and still counts that call.
    // Otherwise it fills the first bytes with 0, 1, 2 and so on, and marks the end when fewer
    // bytes came than the buffer holds. An entry must not exceed the buffer's size.
    bool Read(std::span<uint8_t> buffer, size_t* count) override {
        if (done_ >= reads_.size() || reads_[done_] < 0) {
            ++done_;
            return false;
        }
        const size_t got = static_cast<size_t>(reads_[done_++]);
        for (size_t i = 0; i < got; ++i) {
            buffer[i] = static_cast<uint8_t>(i);
        }
        *count = got;
        atEnd_ = got < buffer.size();
        return true;
    }
    bool AtEnd() const override { return atEnd_; }
    uint64_t Size() const override { return size_; }
    size_t Reads() const { return done_; }

private:
    uint64_t size_;
    std::vector<int> reads_;
    size_t done_ = 0;
    bool atEnd_ = false;
};

TEST_F(FirmwareUpdate, AnImageThatFailsOrEndsBeforeItsSizeEndsTheUpdateWithoutSuccess) {
    struct Case {
        const char* name;
        uint64_t size;
        std::vector<int> reads;
        const char* lines;
    };
    const Case cases[] = {
        {"read error after the first page", 512, {256, -1},
         "while 1 tempLen 256 len 256 addr 900000\r\n"
         "\n addr=900000 : 0-90-0-0\r\n"},
        {"end before its size", 1000, {256, 100},
         "while 1 tempLen 256 len 256 addr 900000\r\n"
         "\n addr=900000 : 0-90-0-0\r\n"
         "while 2 tempLen 356 len 100 addr 900100\r\n"
         "\n addr=900100 : 0-90-1-0\r\n"},
    };
    // Case one fails its second read after one page. Case two delivers 356 of the 1000 bytes it
    // claims, ends short, and still has its 100-byte second page traced.
    for (const Case& c : cases) {
        ScriptedImage image(c.size, c.reads);
        testing::CapturedTrace trace;
        session->lastErrorCode = 0;
        // UpdateFirmware is given the session and the reader directly, with no file path involved.
        EXPECT_EQ(UpdateFirmware(*session, image), VORPEL_ERROR_VISA_FILE_IO) << c.name;
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_FILE_IO) << c.name;
        // Equal counts show that the update stops reading after a failed or short read.
        EXPECT_EQ(image.Reads(), c.reads.size()) << c.name << ": no read after the last one";
        EXPECT_EQ(trace.Text(), c.lines) << c.name;
    }
    // The first page's byte 255 holds 255 because ScriptedImage writes each byte's index.
    EXPECT_EQ(flash->Byte(kRegionStart + 255), 255);
}

}  // namespace
}  // namespace vorpel
