#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "ServerProcess.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"

namespace {

using e2e::ChildProcess;
using e2e::ServerProcess;
using testing_support::ServerArguments;
using testing_support::SettingsArguments;

const std::vector<std::string> kFigures = {"--balance",  "152500",  "--quota",
                                           "1073741824", "--class", "1:Local:15728640"};

// access-session in a scratch directory whose cln.ini, written by write-settings, leads to a
// server of its own.
class AccessSessionTest : public ::testing::Test {
protected:
    void Prepare(const std::vector<std::string>& serverOptions,
                 const std::vector<std::string>& settings = {"--auto-connect", "2"}) {
        server_.emplace(ServerArguments(serverOptions));
        ASSERT_NE(server_->Port(), 0) << "the server did not announce its port";
        const auto written =
            ChildProcess::RunToEnd({.program = ACCESS_WRITE_SETTINGS_PATH,
                                    .arguments = SettingsArguments(server_->Port(), settings),
                                    .workingDirectory = directory_});
        ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    }

    ChildProcess::Command Session(std::vector<std::string> arguments) const {
        return {.program = ACCESS_SESSION_PATH,
                .arguments = std::move(arguments),
                .workingDirectory = directory_};
    }

    testing_support::ScratchDirectory scratch_;
    const std::string directory_ = std::filesystem::current_path().string();
    std::optional<ServerProcess> server_;
};

TEST_F(AccessSessionTest, OnceReportsTheFirstStatisticsAndLogsOut) {
    Prepare(kFigures);
    const auto run = ChildProcess::RunToEnd(Session({"--once"}));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    EXPECT_EQ(run.out,
              "logging in (world)\n"
              "access granted\n"
              "balance: 152.500\n"
              "quota: 1024.00 (M)\n"
              "traffic: Local: 15.00 (M)\n"
              "logged out\n");
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest", "direction=20"}));
    EXPECT_TRUE(server_->WaitForLine({"in", "Logout"}));
}

TEST_F(AccessSessionTest, JsonLinesCarryTheSameEvents) {
    Prepare(kFigures);
    const auto run = ChildProcess::RunToEnd(
        Session({"--once", "--json", "--direction", "city", "--dir", directory_}));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    std::vector<nlohmann::json> events;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(events.size(), 6u) << run.out;
    EXPECT_EQ(events[0],
              nlohmann::json({{"type", "state"}, {"state", "logging-in"}, {"direction", "city"}}));
    EXPECT_EQ(events[1]["state"], "access-granted");
    EXPECT_EQ(events[2], nlohmann::json({{"type", "balance"}, {"balance", "152.500"}}));
    EXPECT_EQ(events[3], nlohmann::json({{"type", "quota"}, {"megabytes", "1024.00"}}));
    EXPECT_EQ(events[4],
              nlohmann::json({{"type", "traffic"}, {"class", "Local"}, {"megabytes", "15.00"}}));
    EXPECT_EQ(events[5]["state"], "logged-out");
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest", "direction=19"}));
}

struct FailureCase {
    const char* name;
    std::vector<std::string> serverOptions;
    std::vector<std::string> settings;
    std::vector<std::string> arguments;
    int exitCode;
    // In the output, or for a failure of the program itself in its diagnostics.
    std::string said;
};

// Cases are named in test listings by their names, not their bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class AccessSessionFailureTest : public AccessSessionTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AccessSessionFailureTest, EndsWithItsStatus) {
    const FailureCase& c = GetParam();
    Prepare(c.serverOptions, c.settings);
    const auto run = ChildProcess::RunToEnd(Session(c.arguments));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), c.exitCode) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AccessSessionFailureTest,
    ::testing::Values(
        FailureCase{"wrong_password",
                    {},
                    {"--password", "wrong"},
                    {"--once"},
                    3,
                    "error: Неверный пароль (логин)\n"},
        FailureCase{"silent_server",
                    {"--silent"},
                    {},
                    {"--once", "--json"},
                    4,
                    R"({"type":"error","text":"Сервер не отвечает."})"},
        FailureCase{
            "silent_without_keep_conn", {"--silent"}, {}, {}, 4, "error: Сервер не отвечает.\n"},
        FailureCase{
            "no_stored_password", {}, {"--password", ""}, {"--once"}, 2, "no password is stored"},
        FailureCase{"bad_command_line", {}, {}, {"--direction", "moon"}, 2, "usage:"},
        FailureCase{"direction_for_marvo",
                    {},
                    {},
                    {"--edition", "marvo", "--direction", "city"},
                    2,
                    "has no directions"},
        FailureCase{"missing_folder",
                    {},
                    {},
                    {"--dir", "/nonexistent/folder"},
                    1,
                    "cannot use the folder /nonexistent/folder"},
        FailureCase{"help", {}, {}, {"--help"}, 0, "usage: access-session"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A cln.ini that is there but cannot be read is said to be so, not taken for one without a
// password; it is neither read nor replaced.
TEST_F(AccessSessionTest, AnUnreadableSettingsFileIsNamedAsSuch) {
    Prepare({});
    std::filesystem::remove("cln.ini");
    for (const bool fifo : {false, true}) {
        if (fifo) {
            std::filesystem::remove("cln.ini");
            ASSERT_EQ(::mkfifo("cln.ini", 0600), 0) << std::strerror(errno);
        } else {
            std::filesystem::create_directory("cln.ini");
        }
        const auto run = ChildProcess::RunToEnd(Session({"--once"}));
        EXPECT_EQ(ChildProcess::ExitCode(run.status), 1) << run.err;
        EXPECT_NE(run.err.find("cln.ini cannot be read"), std::string::npos) << run.err;
        EXPECT_TRUE(fifo ? std::filesystem::is_fifo("cln.ini")
                         : std::filesystem::is_directory("cln.ini"));
    }
}

// The process holds the password: no core dump of it, and no other process of the user may read
// its memory. Seen as the kernel shows it to an ordinary user: the process's /proc folder is
// root's, not the user's.
TEST_F(AccessSessionTest, ItsMemoryIsKeptFromTheUsersOtherProcesses) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running the program as another user needs root";
    }
    constexpr unsigned kNobody = 65534;
    Prepare({"--silent"});
    std::filesystem::permissions(directory_, std::filesystem::perms::all);
    ASSERT_EQ(::chown("cln.ini", kNobody, kNobody), 0) << std::strerror(errno);
    ChildProcess session(ChildProcess::AsUser(kNobody, {.program = ACCESS_SESSION_PATH,
                                                        .workingDirectory = directory_,
                                                        .environment = {"XDG_RUNTIME_DIR="}}));
    ASSERT_TRUE(session.WaitForLine({"logging", "in"}));
    EXPECT_EQ(ChildProcess::MemoryOwner(session.Pid()), 0U);
    session.Stop();
}

TEST_F(AccessSessionTest, TheLegacyEditionAsksWithoutDirection) {
    Prepare({});
    const auto run = ChildProcess::RunToEnd(Session({"--once", "--edition", "marvo"}));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("logging in\n")) << run.out;
    // The first figures are told whatever they are, a balance of nothing included.
    EXPECT_NE(run.out.find("balance: 0.000\n"), std::string::npos) << run.out;
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest", "length=24"}));
}

TEST_F(AccessSessionTest, UnderTheJournalFailuresCarryAPriority) {
    Prepare({}, {"--password", ""});
    ChildProcess::Command command = Session({});
    command.environment = {"JOURNAL_STREAM=8:12345"};
    const auto run = ChildProcess::RunToEnd(command);
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 2);
    EXPECT_TRUE(run.err.starts_with("<3>no password is stored")) << run.err;
}

class AccessSessionSignalTest : public AccessSessionTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(AccessSessionSignalTest, LogsOutAndEndsWithSuccess) {
    Prepare({"--message", "Maintenance tonight"});
    ChildProcess session(Session({}));
    ASSERT_TRUE(session.WaitForLine({"access", "granted"}));
    ASSERT_TRUE(session.WaitForLine({"message", "Maintenance", "tonight"}));
    EXPECT_EQ(ChildProcess::ExitCode(session.Stop(GetParam())), 0);
    EXPECT_TRUE(server_->WaitForLine({"in", "Logout", "login=alice"}));
    EXPECT_EQ(session.Lines().back(), "logged out");
}

INSTANTIATE_TEST_SUITE_P(Signals, AccessSessionSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The program must run where no desktop is: nothing of Qt among what it loads.
TEST(AccessSessionProgramTest, LinksNoQt) {
    const auto run =
        ChildProcess::RunToEnd({.program = "/usr/bin/ldd", .arguments = {ACCESS_SESSION_PATH}});
    ASSERT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    EXPECT_NE(run.out.find("libcrypto"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libQt"), std::string::npos) << run.out;
}

}  // namespace
