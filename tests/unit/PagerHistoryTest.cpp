/*
 * Exercises PagerHistory in a scratch directory under a fixed time zone. It covers the time line
 * format, the entry a message becomes, loading with line ends normalized, appending versus
 * replacing the file, and how a failed save leaves the old file. Vector cases come from
 * format.json, filtered by kind, with byte strings given in hex. Tests compare file contents,
 * directory listings, inode numbers and permission bits to tell what each save did on disk.
 */
#include "history/PagerHistory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "support/ScopedTimeZone.h"
#include "support/ScratchDirectory.h"
#include "support/TestData.h"

namespace {

using history::PagerHistory;
using testing_support::FromHex;
using testing_support::LoadVectors;
using testing_support::ScopedTimeZone;
using testing_support::ScratchDirectory;

const std::string kFile(PagerHistory::kFileName);
constexpr std::int32_t kTime = 1767261909;

// Turns hex vector bytes into a std::string, which keeps zero bytes, CR and LF exactly.
std::string Bytes(const nlohmann::json& hex) {
    const auto bytes = FromHex(hex.get<std::string>());
    return std::string(bytes.begin(), bytes.end());
}

std::vector<nlohmann::json> Cases(std::string_view kind) {
    std::vector<nlohmann::json> cases;
    for (const auto& item : LoadVectors("format.json")) {
        if (item["kind"] == kind) {
            cases.push_back(item);
        }
    }
    return cases;
}

// The inode number tells whether a path still names the same file after a save: an in-place append
// keeps it, a replacement changes it.
ino_t Inode(const std::string& name) {
    struct stat status {};
    ::stat(name.c_str(), &status);
    return status.st_ino;
}

TEST(PagerHistoryTimeLine, FormatsTheVectors) {
    for (const auto& item : Cases("timeline")) {
        const ScopedTimeZone zone(item["tz"].get<std::string>());
        EXPECT_EQ(PagerHistory::TimeLine(item["time"].get<std::int32_t>()), item["text"])
            << item["name"];
    }
}

// mktime reads the broken-down time in the MSK-3 zone, and tm_isdst of -1 lets it decide daylight
// saving itself; 10:05:09 must print as 09:05:10, with seconds first and hours last, followed by
// the date.
TEST(PagerHistoryTimeLine, PutsSecondsFirstInLocalTime) {
    const ScopedTimeZone zone("MSK-3");
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 1;
    local.tm_hour = 10;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto time = static_cast<std::int32_t>(std::mktime(&local));
    EXPECT_EQ(PagerHistory::TimeLine(time), "09:05:10 01/01/2026");
}

// Each vector gets a fresh directory and zone; the saved file must hold exactly the entry, with no
// other name left in the directory.
TEST(PagerHistoryMessage, WritesTheEntryOfTheVectorsAsTheWholeNewFile) {
    for (const auto& item : Cases("history_entry")) {
        const ScratchDirectory directory;
        const ScopedTimeZone zone(item["tz"].get<std::string>());
        PagerHistory history;
        EXPECT_EQ(history.LoadHistory(), -1) << "no file yet";
        EXPECT_EQ(history.AddMessage(item["time"].get<std::int32_t>(), Bytes(item["text"])),
                  Bytes(item["box"]))
            << item["name"];
        ASSERT_EQ(history.SaveHistory(), 0) << item["name"];
        EXPECT_EQ(ScratchDirectory::Read(kFile), Bytes(item["entry"])) << item["name"];
        EXPECT_EQ(ScratchDirectory::Names(), std::set<std::string>{kFile}) << item["name"];
    }
}

// Text ends at its first zero byte or after 248 bytes, whichever comes first; in the third case
// the zero is the 249th byte, so both limits give the same cut.
TEST(PagerHistoryMessage, EndsTheTextAtItsFirstZeroByteOrAfter248Bytes) {
    const ScopedTimeZone zone("UTC0");
    const std::string timeLine = PagerHistory::TimeLine(kTime);
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {std::string(300, 'x'), std::string(248, 'x')},
        {std::string(248, 'y') + std::string(1, '\0'), std::string(248, 'y')},
    };
    for (const auto& [text, kept] : cases) {
        // Nothing is saved here, so only AddMessage's result is checked: the time line and the
        // kept text, each ended by CR LF.
        PagerHistory history("unused");
        EXPECT_EQ(history.AddMessage(kTime, text), timeLine + "\r\n" + kept + "\r\n");
    }
}

// Whatever line ends the file had, historyText gives the vector's form. A save then writes that
// history followed by the new entry, which has an extra CR LF as a blank line.
TEST(PagerHistoryLoad, EndsEveryLineWithCrLfAndRewritesTheFileSo) {
    const ScopedTimeZone zone("UTC0");
    const std::string entry = PagerHistory::TimeLine(kTime) + "\r\nnew\r\n\r\n";
    for (const auto& item : Cases("history_load")) {
        const ScratchDirectory directory;
        ScratchDirectory::Write(kFile, Bytes(item["file"]));
        PagerHistory history;
        ASSERT_EQ(history.LoadHistory(), 0) << item["name"];
        EXPECT_EQ(history.historyText(), Bytes(item["history"])) << item["name"];
        history.AddMessage(kTime, "new");
        ASSERT_EQ(history.SaveHistory(), 0) << item["name"];
        EXPECT_EQ(ScratchDirectory::Read(kFile), Bytes(item["history"]) + entry) << item["name"];
    }
}

// A message costs the bytes of its entry however long the history: it is appended to the file
// as last read or saved. A file that is not so (read with other line ends, changed since,
// missing) is replaced by the whole history instead, after which appending goes on.
TEST(PagerHistoryAppend, AppendsToTheFileItLeftAndReplacesAnyOther) {
    const ScopedTimeZone zone("UTC0");
    const struct {
        const char* name;
        std::optional<std::string> file;
        // Written to the end of the file after it was read.
        std::string changed;
        bool appended;
    } cases[] = {
        {"as_written", "old entry\r\n\r\n", "", true},
        {"other_line_ends", "old entry\n\n", "", false},
        {"changed_since", "old entry\r\n\r\n", "from elsewhere\r\n", false},
        {"missing", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        const ScratchDirectory directory;
        if (c.file) {
            ScratchDirectory::Write(kFile, *c.file);
        }
        PagerHistory history;
        history.LoadHistory();
        // The change is written after LoadHistory, so the file no longer holds what the history
        // read.
        if (!c.changed.empty()) {
            std::ofstream(kFile, std::ios::app) << c.changed;
        }
        const ino_t before = Inode(kFile);
        history.AddMessage(kTime, "first");
        ASSERT_EQ(history.SaveAdded(), 0) << c.name;
        EXPECT_EQ(ScratchDirectory::Read(kFile), history.historyText()) << c.name;
        // The same inode means the first entry was appended; only the as_written case may keep it,
        // and every other case must replace the file.
        EXPECT_EQ(Inode(kFile) == before, c.appended) << c.name;

        // After the first save the file is the one the history wrote, so the second entry must be
        // appended in every case.
        const ino_t saved = Inode(kFile);
        history.AddMessage(kTime, "second");
        ASSERT_EQ(history.SaveAdded(), 0) << c.name;
        EXPECT_EQ(ScratchDirectory::Read(kFile), history.historyText()) << c.name;
        EXPECT_EQ(Inode(kFile), saved) << c.name << ": the second is appended";
    }
}

class PagerHistorySave : public ::testing::Test {
protected:
    static constexpr char kOld[] = "old entry\r\n\r\n";

    // Every test starts with an old file and one added message, which is longer than the 16-byte
    // size limit used in KeepsTheOldFileWholeWhenWritingFails.
    PagerHistorySave() {
        ScratchDirectory::Write(kFile, kOld);
        history_.AddMessage(kTime, "a message longer than the file size limit of the test");
    }

    static std::filesystem::perms Mode(const std::string& name) {
        return std::filesystem::status(name).permissions();
    }

    ScratchDirectory directory_;
    PagerHistory history_;
};

// Root may write anything, so the file's and the directory's write bits decide.
TEST_F(PagerHistorySave, LeavesAReadOnlyFileOrDirectoryUnchanged) {
    const struct {
        const char* path;
        bool removeFile;
    } cases[] = {{"history.ini", false}, {".", true}, {".", false}};
    for (const auto& [path, removeFile] : cases) {
        const ScratchDirectory scratch;
        if (!removeFile) {
            ScratchDirectory::Write(kFile, kOld);
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        EXPECT_EQ(history_.SaveHistory(), -1) << path;
        // Write permission is given back to the directory before the checks; a file made read-only
        // stays that way.
        std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(ScratchDirectory::Read(kFile),
                  removeFile ? std::nullopt : std::optional<std::string>(kOld))
            << path;
        EXPECT_EQ(ScratchDirectory::Names().size(), removeFile ? 0U : 1U) << path;
    }
}

TEST_F(PagerHistorySave, KeepsTheOldFileWholeWhenWritingFails) {
    // With a 16-byte file size limit, writing the new history fails partway; SIGXFSZ is ignored,
    // so the write returns an error instead of the signal ending the process.
    constexpr rlim_t kFileSizeLimit = 16;
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = kFileSizeLimit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = history_.SaveHistory();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(ScratchDirectory::Read(kFile), kOld);
    EXPECT_EQ(ScratchDirectory::Names(), std::set<std::string>{kFile}) << "no temporary left";
}

TEST_F(PagerHistorySave, GivesANewFileToItsOwnerAloneAndKeepsAnOldFilesMode) {
    using std::filesystem::perms;
    // Even with nothing masked, the operator's messages are the owner's alone.
    const mode_t previousMask = ::umask(0);
    // An existing file given owner read-write and group read must keep that mode when it is
    // replaced.
    std::filesystem::permissions(kFile, perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_EQ(history_.SaveHistory(), 0);
    EXPECT_EQ(Mode(kFile), perms::owner_read | perms::owner_write | perms::group_read);

    // With the file removed, the save creates it, and it must be readable and writable by its
    // owner only.
    std::filesystem::remove(kFile);
    EXPECT_EQ(history_.SaveHistory(), 0);
    ::umask(previousMask);
    EXPECT_EQ(Mode(kFile), perms::owner_read | perms::owner_write);
    EXPECT_EQ(ScratchDirectory::Read(kFile), history_.historyText());
}

}  // namespace
