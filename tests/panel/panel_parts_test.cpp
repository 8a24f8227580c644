// The panel's parts on their own: reading settings from JSON, naming the
// field a refusal concerns, judging a commit's progress from the library's
// lines, and the file the firmware image is held in.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "channel_settings.h"
#include "job_progress.h"
#include "private_file.h"
#include "refusal.h"

namespace vorpel::panel {
namespace {

using nlohmann::json;

TEST(ApplyChange, ReadsUnitsAndNumbersIntoTheirFields) {
    const SettingsChange change = ApplyChange(
        {},
        json{
            {"level", "2.5V"}, {"width", 2e-7}, {"load", "1k"}, {"count", "3"}, {"mode", "double"}, {"delay2", "1us"}});
    ASSERT_TRUE(change.ok) << change.error;
    EXPECT_DOUBLE_EQ(change.settings.primary.level, 2.5);
    EXPECT_DOUBLE_EQ(change.settings.primary.width, 2e-7);
    EXPECT_DOUBLE_EQ(change.settings.load, 1000.0);
    EXPECT_EQ(change.settings.count, 3);
    EXPECT_EQ(change.settings.mode, OutputMode::Double);
    EXPECT_NEAR(change.settings.additional.delay, 1e-6, 1e-18);
    EXPECT_DOUBLE_EQ(change.settings.additional.width, ChannelSettings{}.additional.width);  // untouched
}

TEST(ApplyChange, RefusesWhatItCannotReadAndNamesTheField) {
    const struct {
        json body;
        const char* field;
    } cases[] = {
        {{{"width", "5 furlongs"}}, "width"}, {{{"level", true}}, "level"},    {{{"count", 3000000000LL}}, "count"},
        {{{"count", 2.5}}, "count"},          {{{"mode", "burst"}}, "mode"},   {{{"lenght", 1}}, "lenght"},
        {{{"repeats", {1}}}, "repeats"},      {{{"period", "nan"}}, "period"},
    };
    for (const auto& c : cases) {
        const SettingsChange change = ApplyChange({}, c.body);
        EXPECT_FALSE(change.ok) << c.body;
        EXPECT_EQ(change.field, c.field) << c.body;
    }
    EXPECT_FALSE(ApplyChange({}, json::array()).ok);
}

// A bare number typed into a field is read in s or V; where that is far
// outside anything the card takes, the refusal says which unit was meant,
// as the tool's options do. A JSON number is in base units by definition.
TEST(ApplyChange, SuggestsTheUnitABareTypedNumberLost) {
    const struct {
        json body;
        const char* field;
        const char* suggestion;  // empty: taken as given
    } cases[] = {
        {{{"width", "500"}}, "width", "did you mean 500ns, 500us or 500ms?"},
        {{{"delay2", "700"}}, "delay2", "700ns"},
        {{{"level", "2500"}}, "level", "did you mean 2500mV?"},
        {{{"width", "500ns"}}, "", ""},
        {{{"width", 500e-9}}, "", ""},
        {{{"level", "2.5"}}, "", ""},
    };
    for (const auto& c : cases) {
        const SettingsChange change = ApplyChange({}, c.body);
        if (*c.suggestion == '\0') {
            EXPECT_TRUE(change.ok) << c.body << ": " << change.error;
            continue;
        }
        EXPECT_FALSE(change.ok) << c.body;
        EXPECT_EQ(change.field, c.field) << c.body;
        EXPECT_NE(change.error.find(c.suggestion), std::string::npos) << c.body << ": " << change.error;
    }
}

TEST(CommitProgress, CountsTheEntriesWrittenToBothBanks) {
    const auto progress = CommitProgress(4);
    EXPECT_EQ(progress->Fraction(0.0), 0.0);
    EXPECT_NEAR(progress->SecondsLeft(0.0), 4 * kCommitSecondsPerEntry, 1e-9);
    progress->Line("//Count of delta in pattern is 4;", 0.1);
    for (int i = 0; i < 4; ++i) {
        progress->Line("bram_write_32bit( 0,32'h00000001,0);", 0.2);
    }
    progress->Line("in_time_10ns_en= 0;", 0.2);
    EXPECT_DOUBLE_EQ(progress->Fraction(1.0), 0.5);
    EXPECT_NEAR(progress->SecondsLeft(1.0), 1.0, 1e-9);  // as long again at the pace so far
}

TEST(CommitProgress, TakesTheLibrarysCountOverAShortEstimate) {
    const auto progress = CommitProgress(1);
    progress->Line("//Count of delta in pattern is 10;", 0.0);
    progress->Line("bram_write_32bit( 0,32'h00000001,0);", 0.0);
    progress->Line("bram_write_32bit( 0,32'h00000001,1);", 0.0);
    EXPECT_DOUBLE_EQ(progress->Fraction(1.0), 0.1);
}

// The image is readable through its path while held, yet no folder ever
// names it: a process killed during an update leaves nothing in TMPDIR.
TEST(PrivateFile, HoldsTheBytesWithoutANameInTheTemporaryFolder) {
    char folder[] = "/tmp/vorpel-private-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TMPDIR", folder, 1);
    const std::string bytes = std::string("image\0bytes", 11) + std::string(100000, '\xa5');
    {
        PrivateFile file;
        ASSERT_TRUE(file.Write(bytes));
        std::ifstream in(file.Path(), std::ios::binary);
        const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, bytes);
        DIR* dir = opendir(folder);
        ASSERT_NE(dir, nullptr);
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
        EXPECT_TRUE(names.empty()) << names.front();
    }
    previous != nullptr ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(rmdir(folder), 0) << "something was left in " << folder;
}

}  // namespace
}  // namespace vorpel::panel
