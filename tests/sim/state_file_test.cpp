// The file that keeps the simulated cards between programs: one program at
// a time holds it, a save replaces it whole or not at all, and what the
// path holds decides what a first open does with it and whether a save may
// replace it.
#include "state_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "state_image.h"
#include "state_keeper.h"
#include "support/path_snapshot.h"
#include "visa_system.h"

namespace vorpel {
namespace {

using namespace std::chrono_literals;
using Outcome = sim::StateFile::Outcome;
using Kind = sim::StateFile::Found::Kind;
using testing::PutFile;
using testing::PutSparse;
using testing::Slurp;
using testing::Snapshot;

// A folder of the test's own, removed with everything in it.
class StateFileTest : public ::testing::Test {
protected:
    StateFileTest() { std::filesystem::create_directories(folder); }
    ~StateFileTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    const std::string folder = ::testing::TempDir() + "vorpel_state_" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string path = folder + "/simcard.state";
};

TEST_F(StateFileTest, OneProgramAtATimeHoldsTheFileThroughItsSaves) {
    sim::StateFile first;
    ASSERT_EQ(first.Acquire(path, 0ms), Outcome::Held);
    EXPECT_EQ(first.Read(64).kind, Kind::Missing) << "only a save makes the file";
    ASSERT_EQ(first.Write("a longer first content"), "");
    ASSERT_EQ(first.Write("second"), "");
    EXPECT_EQ(first.Read(64).bytes, "second") << "a save replaces the whole content";

    // Each save put a new file in place; the lock is not on those, and
    // still keeps a second program out.
    sim::StateFile second;
    EXPECT_EQ(second.Acquire(path, 100ms), Outcome::Locked);
    EXPECT_FALSE(second.Held());
    first.Release();
    ASSERT_EQ(second.Acquire(path, 0ms), Outcome::Held);
    EXPECT_EQ(second.Read(64).bytes, "second");

    // A folder is no file to keep; under a file, no folder can be made.
    for (const std::string& unusable : {folder, folder + "/", path + "/state"}) {
        sim::StateFile third;
        EXPECT_EQ(third.Acquire(unusable, 0ms), Outcome::Unusable) << unusable;
        EXPECT_FALSE(third.Problem().empty()) << unusable;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + ".lock")) << "no lock is made beside a folder";
}

TEST_F(StateFileTest, TheFileAndItsFoldersAreTheUsersAlone) {
    const std::string nested = folder + "/made/vorpel/simcard.state";
    sim::StateFile file;
    ASSERT_EQ(file.Acquire(nested, 0ms), Outcome::Held);
    ASSERT_EQ(file.Write("first"), "");
    // A file that others could read comes back as the user's alone.
    ASSERT_EQ(chmod(nested.c_str(), 0644), 0);
    ASSERT_EQ(file.Write("second"), "");
    for (const auto& [made, mode] : {std::pair{nested, 0600u},
                                     {nested + ".lock", 0600u},
                                     {folder + "/made/vorpel", 0700u},
                                     {folder + "/made", 0700u}}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777u, mode) << made;
    }
}

// Whatever moment a program is killed at, the file holds the last save or
// the new one, whole: never nothing, never part of one.
TEST_F(StateFileTest, ASaveKilledAtAnyMomentLeavesTheLastSaveOrTheNewOne) {
    // Saves of a few MiB, so that most kills land inside one.
    const std::string saves[] = {std::string(4 << 20, 'a'), std::string(3 << 20, 'b')};
    std::chrono::steady_clock::duration oneSave{};
    {
        sim::StateFile file;
        ASSERT_EQ(file.Acquire(path, 0ms), Outcome::Held);
        ASSERT_EQ(file.Write(saves[0]), "");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(file.Write(saves[1]), "");
        oneSave = std::chrono::steady_clock::now() - start;
    }
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Spread over the child's start and its first few saves.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(oneSave).count() * 3 + 2000;
    std::uniform_int_distribution<long long> delayUs(0, span);
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sim::StateFile file;
            for (size_t i = 0;; ++i) {
                if (file.Acquire(path, 10s) == Outcome::Held) {
                    (void)file.Write(saves[i % 2]);
                    file.Release();
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string now = Slurp(path);
        EXPECT_TRUE(now == saves[0] || now == saves[1])
            << "round " << round << " (seed " << seed << "): " << now.size() << " bytes";
    }
}

// Read looks at the path itself: a link is not followed, a FIFO does not
// hang it, and a huge file costs no more than the bytes asked for.
TEST_F(StateFileTest, ReadTakesNoMoreThanAskedAndFollowsNoLink) {
    sim::StateFile file;
    ASSERT_EQ(file.Acquire(path, 0ms), Outcome::Held);
    const std::string target = folder + "/target";
    PutFile(target, "the user's own file");
    const struct {
        const char* name;
        std::function<void()> make;
        Kind kind;
        uint64_t size;
        std::string bytes;
    } cases[] = {
        {"nothing", [] {}, Kind::Missing, 0, ""},
        {"a small file", [&] { PutFile(path, "short"); }, Kind::File, 5, "short"},
        {"a 100 MiB file", [&] { PutSparse(path, "x", 100 << 20); }, Kind::File, 100u << 20,
         std::string("x") + std::string(15, '\0')},
        {"a link to a file", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }, Kind::Link, 0, ""},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, Kind::Special, 0, ""},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, Kind::Special, 0, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(path);
        c.make();
        const sim::StateFile::Found found = file.Read(16);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        EXPECT_EQ(found.size, c.size) << c.name;
        EXPECT_EQ(found.bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(Slurp(target), "the user's own file");
}

// A register that reads back what was written, and 0 on a fresh card.
constexpr uint32_t kMarkRegister = 0x10;
constexpr uint32_t kSaved = 0x99;    // on the card in the file
constexpr uint32_t kBefore = 0x55;   // on the card in memory before the open
constexpr uint32_t kChanged = 0x77;  // put there during the session
constexpr uint64_t kWallNs = 1'700'000'000'000'000'000u;
constexpr const char* kResource = "PXI0::10::INSTR";

// A program's cards: one card, as the VISA front offers by default.
struct Program {
    sim::VisaSystem visa;
    sim::Card& card = visa.AddCard(kResource);
};

class StateKeeperTest : public StateFileTest {
protected:
    static std::string SavedImage() {
        Program saved;
        saved.card.Write(kMarkRegister, kSaved);
        return sim::SaveStateImage(saved.visa, kWallNs);
    }

    // The image with another version number (its low byte, behind the
    // 16-byte magic).
    static std::string OfVersion(std::string image, uint8_t version) {
        image[16] = static_cast<char>(version);
        return image;
    }

    const std::string image = SavedImage();
    const std::string target = folder + "/target";
};

TEST_F(StateKeeperTest, WhatThePathHoldsDecidesTheFirstOpen) {
    std::string damaged = image;
    damaged.back() = static_cast<char>(damaged.back() ^ 1);
    const std::string damagedLine = "is damaged or cut short: starting with fresh cards";
    const std::string notOurs = "is not a state file of the simulated card: left as it is";
    const std::string link = "is a symbolic link: left as it is";
    const struct {
        const char* name;
        std::function<void()> make;  // puts it at the path
        bool fresh;                  // the open is asked to start fresh
        ViStatus status;
        std::string says;  // in the line, after the file's name; empty: no line
        uint32_t mark;     // on the card after the open
    } cases[] = {
        {"nothing", [] {}, false, VI_SUCCESS, "", 0},
        {"an empty file", [&] { PutFile(path, ""); }, false, VI_SUCCESS, "", 0},
        {"a state image", [&] { PutFile(path, image); }, false, VI_SUCCESS, "", kSaved},
        {"a state image, starting fresh", [&] { PutFile(path, image); }, true, VI_SUCCESS, "", 0},
        {"an image cut short", [&] { PutFile(path, image.substr(0, image.size() / 2)); }, false, VI_SUCCESS,
         damagedLine, 0},
        {"an image cut inside its magic", [&] { PutFile(path, image.substr(0, 7)); }, false, VI_SUCCESS, damagedLine,
         0},
        {"an image with a wrong checksum", [&] { PutFile(path, damaged); }, false, VI_SUCCESS, damagedLine, 0},
        {"an image's head on 100 MiB", [&] { PutSparse(path, image.substr(0, 40), 100 << 20); }, false, VI_SUCCESS,
         damagedLine, 0},
        {"an image of an earlier version", [&] { PutFile(path, OfVersion(image, 0)); }, false, VI_SUCCESS,
         "was saved by an older version of the simulated card (format 0; this one reads format 1): starting with "
         "fresh cards",
         0},
        {"an image of a later version", [&] { PutFile(path, OfVersion(image, 2)); }, false, VI_ERROR_FILE_ACCESS,
         "was saved by a newer version of the simulated card (format 2; this one reads format 1): left as it is",
         kBefore},
        {"an image of a later version, starting fresh", [&] { PutFile(path, OfVersion(image, 2)); }, true, VI_SUCCESS,
         "", 0},
        {"a text file", [&] { PutFile(path, "#!/bin/sh\necho not a card\n"); }, false, VI_ERROR_FILE_ACCESS, notOurs,
         kBefore},
        {"a text file, starting fresh", [&] { PutFile(path, "#!/bin/sh\necho not a card\n"); }, true,
         VI_ERROR_FILE_ACCESS, notOurs, kBefore},
        {"a 100 MiB file", [&] { PutSparse(path, "", 100 << 20); }, false, VI_ERROR_FILE_ACCESS, notOurs, kBefore},
        {"a link to a state image", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }, false,
         VI_ERROR_FILE_ACCESS, link, kBefore},
        {"a link to a state image, starting fresh", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }, true,
         VI_ERROR_FILE_ACCESS, link, kBefore},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false, VI_ERROR_FILE_ACCESS,
         "is not a regular file: left as it is", kBefore},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, false, VI_ERROR_IO,
         "cannot be used: names a folder", kBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        PutFile(target, image);
        c.make();
        const std::string before = Snapshot(path);
        const std::string targetBefore = Snapshot(target);

        sim::StateKeeper keeper(path, c.fresh);
        Program program;
        program.card.Write(kMarkRegister, kBefore);
        const sim::KeepResult opened = keeper.PowerUp(program.visa, kWallNs, 0ms);
        EXPECT_EQ(opened.status, c.status);
        if (c.says.empty()) {
            EXPECT_EQ(opened.message, "");
        } else {
            const std::string line = "state file " + path + " " + c.says;
            EXPECT_EQ(opened.message.substr(0, line.size()), line);
        }
        EXPECT_EQ(program.card.Read(kMarkRegister), c.mark);
        EXPECT_EQ(Snapshot(target), targetBefore) << "what a link points at is never touched";

        if (c.status != VI_SUCCESS) {
            EXPECT_FALSE(keeper.Holding());
            EXPECT_EQ(keeper.PowerDown(program.visa, kWallNs).status, VI_SUCCESS) << "nothing to save";
            EXPECT_EQ(Snapshot(path), before) << "a refused file is left as it is";
            continue;
        }
        // What the open accepted, the save replaces; and only the first open
        // was asked to start fresh.
        program.card.Write(kMarkRegister, kChanged);
        const sim::KeepResult closed = keeper.PowerDown(program.visa, kWallNs);
        EXPECT_EQ(closed.status, VI_SUCCESS);
        EXPECT_EQ(closed.message, "");
        Program next;
        EXPECT_EQ(keeper.PowerUp(next.visa, kWallNs, 0ms).message, "");
        EXPECT_EQ(next.card.Read(kMarkRegister), kChanged);
        keeper.PowerDown(next.visa, kWallNs);
    }
}

// A save that cannot be made, or that would replace something not ours put
// there meanwhile, fails the close, says why, and leaves the path as it
// was. The lock is let go all the same.
TEST_F(StateKeeperTest, ASaveThatCannotBeMadeIsReportedAndChangesNothing) {
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string says;
    } cases[] = {
        {"the new file cannot be made", [&] { ASSERT_EQ(mkdir((path + ".new").c_str(), 0700), 0); },
         "not saved (cannot create " + path + ".new: File exists); it keeps the last save"},
        {"a text file was put there", [&] { PutFile(path, "#!/bin/sh\n"); },
         "not saved: what is there now is not a state file of the simulated card; left as it is"},
        {"a link was put there",
         [&] {
             std::filesystem::remove(path);
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         },
         "not saved: what is there now is a symbolic link; left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".new");
        PutFile(path, image);
        PutFile(target, "the user's own file");
        sim::StateKeeper keeper(path, false);
        Program program;
        ASSERT_EQ(keeper.PowerUp(program.visa, kWallNs, 0ms).status, VI_SUCCESS);
        program.card.Write(kMarkRegister, kChanged);
        c.spoil();
        const std::string before = Snapshot(path);

        const sim::KeepResult closed = keeper.PowerDown(program.visa, kWallNs);
        EXPECT_EQ(closed.status, VI_ERROR_IO);
        EXPECT_EQ(closed.message, "state file " + path + " " + c.says);
        EXPECT_EQ(Snapshot(path), before);
        EXPECT_EQ(Slurp(target), "the user's own file");
        EXPECT_FALSE(keeper.Holding());
        sim::StateFile other;
        EXPECT_EQ(other.Acquire(path, 0ms), Outcome::Held);
    }
}

}  // namespace
}  // namespace vorpel
