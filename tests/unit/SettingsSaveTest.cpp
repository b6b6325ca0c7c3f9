#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "settings/SettingsStore.h"
#include "support/ScratchDirectory.h"

namespace {

using settings::SettingsStore;
using testing_support::ScratchDirectory;

constexpr const char* kOldText = "Login = old\r\nIP = 10.0.0.1\r\n";
constexpr const char* kNewText = "Login = new\r\nIP = 10.0.0.2\r\nPort = 5001\r\n";

// Root writes through any permission bits, so when the tests run as root the directory and
// the file are given to this user and the save runs as this user.
constexpr uid_t kUnprivilegedId = 65534;

struct SaveCase {
    std::string name;
    mode_t directoryMode = 0700;
    // None: there is no cln.ini before the save.
    std::optional<mode_t> fileMode{};
    // Caps the size of any file the save writes.
    std::optional<rlim_t> fileSizeLimit{};
    bool saved = false;
    mode_t modeAfter = 0;

    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

enum ChildExit { kSaved = 0, kNotSaved = 1, kSetUpFailed = 2 };

[[noreturn]] void SaveAsChild(const SettingsStore& store, const SaveCase& c) {
    if (c.fileSizeLimit) {
        // Past the limit a write then fails with EFBIG instead of killing the process.
        const rlimit limit{*c.fileSizeLimit, *c.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            ::_exit(kSetUpFailed);
        }
    }
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                             ::setuid(kUnprivilegedId) != 0)) {
        ::_exit(kSetUpFailed);
    }
    ::_exit(store.Save() == 0 ? kSaved : kNotSaved);
}

// Save's result in a child process under the case's conditions; none when the child could
// not set them up.
std::optional<bool> SaveInChild(const SettingsStore& store, const SaveCase& c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        SaveAsChild(store, c);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kSetUpFailed) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == kSaved;
}

class SettingsSaveTest : public testing::TestWithParam<SaveCase> {
protected:
    ScratchDirectory directory_;
};

TEST_P(SettingsSaveTest, ReplacesTheFileWholeOrLeavesItAsItWas) {
    const SaveCase& c = GetParam();
    SettingsStore store;
    store.Add("Login", "new");
    store.Add("IP", "10.0.0.2");
    store.Add("Port", "5001");
    if (c.fileMode) {
        ScratchDirectory::Write("cln.ini", kOldText);
        ASSERT_EQ(::chmod("cln.ini", *c.fileMode), 0);
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(".", kUnprivilegedId, kUnprivilegedId), 0);
        if (c.fileMode) {
            ASSERT_EQ(::chown("cln.ini", kUnprivilegedId, kUnprivilegedId), 0);
        }
    }
    ASSERT_EQ(::chmod(".", c.directoryMode), 0);

    const std::optional<bool> saved = SaveInChild(store, c);
    ::chmod(".", 0700);
    if (!saved) {
        GTEST_SKIP() << "the child process could not drop privileges or limit its file size";
    }

    EXPECT_EQ(*saved, c.saved);
    EXPECT_EQ(ScratchDirectory::Read("cln.ini"), c.saved ? kNewText : kOldText);
    // No temporary file is left behind.
    EXPECT_EQ(ScratchDirectory::Names(), std::set<std::string>{"cln.ini"});
    struct stat info {};
    ASSERT_EQ(::stat("cln.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SettingsSaveTest,
    testing::Values(
        SaveCase{.name = "NewFileIsReadableByItsOwnerOnly", .saved = true, .modeAfter = 0600},
        SaveCase{
            .name = "ExistingFileKeepsItsMode", .fileMode = 0640, .saved = true, .modeAfter = 0640},
        SaveCase{.name = "ReadOnlyFile", .fileMode = 0444, .modeAfter = 0444},
        SaveCase{.name = "ReadOnlyDirectory",
                 .directoryMode = 0500,
                 .fileMode = 0644,
                 .modeAfter = 0644},
        SaveCase{
            .name = "WriteFailsPartWay", .fileMode = 0644, .fileSizeLimit = 16, .modeAfter = 0644}),
    [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

}  // namespace
