#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "history/PagerHistory.h"
#include "settings/SettingsStore.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"

namespace {

using testing_support::ScratchDirectory;
namespace fs = std::filesystem;

constexpr char kSettingsFile[] = "cln.ini";
constexpr char kHistoryFile[] = "history.ini";
constexpr uid_t kNobody = 65534;

// Loading and saving one of the two files the program keeps, as the program does it.
struct Keeper {
    const char* name;
    std::function<int()> load;
    std::function<int()> save;
};

// Each keeper works on an object of its own, made anew for every test.
class FileSafetyTest : public ::testing::TestWithParam<const char*> {
protected:
    Keeper Make() {
        if (std::string(GetParam()) == kSettingsFile) {
            return {kSettingsFile, [this] { return store_.Load(); },
                    [this] {
                        store_.Set("Login", testing_support::kLogin);
                        return store_.Save();
                    }};
        }
        return {kHistoryFile, [this] { return history_.LoadHistory(); },
                [this] {
                    history_.AddMessage(0, "hello");
                    return history_.SaveHistory();
                }};
    }

    ScratchDirectory directory_;
    settings::SettingsStore store_;
    history::PagerHistory history_;
};

// What a dotfile manager makes: the name is a link into a folder of its own.
TEST_P(FileSafetyTest, SavesThroughASymbolicLink) {
    const Keeper keeper = Make();
    fs::create_directory("dotfiles");
    ScratchDirectory::Write(std::string("dotfiles/") + keeper.name, "Old=1\r\n");
    fs::create_symlink(std::string("dotfiles/") + keeper.name, keeper.name);
    keeper.load();
    ASSERT_EQ(keeper.save(), 0);
    EXPECT_TRUE(fs::is_symlink(keeper.name));
    const std::string saved = *ScratchDirectory::Read(std::string("dotfiles/") + keeper.name);
    EXPECT_NE(saved, "Old=1\r\n");
    EXPECT_EQ(ScratchDirectory::Read(keeper.name), saved);
    EXPECT_EQ(ScratchDirectory::Names(), (std::set<std::string>{"dotfiles", keeper.name}));
}

// Root saving a user's file leaves it the user's, with its mode.
TEST_P(FileSafetyTest, KeepsTheOwnerAndModeOfAFileRootSaves) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root saves files of other users";
    }
    const Keeper keeper = Make();
    ScratchDirectory::Write(keeper.name, "Old=1\r\n");
    ASSERT_EQ(chown(keeper.name, kNobody, kNobody), 0);
    ASSERT_EQ(chmod(keeper.name, 0640), 0);
    keeper.load();
    ASSERT_EQ(keeper.save(), 0);
    struct stat status {};
    ASSERT_EQ(stat(keeper.name, &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A save killed between writing and renaming left its temporary; the next save clears it
// away, but not one a running program is still writing.
TEST_P(FileSafetyTest, RemovesTemporariesOfSavesThatDied) {
    const Keeper keeper = Make();
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    waitpid(ended, nullptr, 0);
    const std::string stale = std::string(keeper.name) + "." + std::to_string(ended) + ".0.tmp";
    const std::string live = std::string(keeper.name) + "." + std::to_string(getppid()) + ".7.tmp";
    ScratchDirectory::Write(stale, "half");
    ScratchDirectory::Write(live, "half");
    ASSERT_EQ(keeper.save(), 0);
    EXPECT_EQ(ScratchDirectory::Names(), (std::set<std::string>{keeper.name, live}));
}

// A FIFO, a folder or a device under the file's name is neither read (without hanging or
// spinning) nor replaced.
TEST_P(FileSafetyTest, LeavesWhatIsNotAFileAlone) {
    const Keeper keeper = Make();
    for (const std::string kind : {"fifo", "folder", "device"}) {
        SCOPED_TRACE(kind);
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(keeper.name, 0600), 0);
        } else if (kind == "folder") {
            fs::create_directory(keeper.name);
        } else {
            fs::create_symlink("/dev/zero", keeper.name);
        }
        EXPECT_EQ(keeper.load(), -1);
        EXPECT_EQ(keeper.save(), -1);
        const fs::file_status status = fs::symlink_status(keeper.name);
        EXPECT_EQ(status.type(), kind == "fifo"     ? fs::file_type::fifo
                                 : kind == "folder" ? fs::file_type::directory
                                                    : fs::file_type::symlink);
        fs::remove(keeper.name);
    }
}

// A file that is there but cannot be read keeps what it holds: the defaults or an empty
// history are never saved over it. Root reads everything, so the test reads as nobody.
TEST_P(FileSafetyTest, NeverReplacesAFileItCouldNotRead) {
    const Keeper keeper = Make();
    ScratchDirectory::Write(keeper.name, "Secret=1\r\n");
    ASSERT_EQ(chmod(keeper.name, 0200), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (chown(keeper.name, kNobody, kNobody) != 0 || setgid(kNobody) != 0 ||
                               setuid(kNobody) != 0)) {
            _exit(2);
        }
        _exit(keeper.load() == -1 && keeper.save() == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(chmod(keeper.name, 0600), 0);
    EXPECT_EQ(ScratchDirectory::Read(keeper.name), "Secret=1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Files, FileSafetyTest, ::testing::Values(kSettingsFile, kHistoryFile),
                         [](const auto& info) {
                             return std::string(info.param) == kSettingsFile ? "Settings"
                                                                             : "History";
                         });

}  // namespace
