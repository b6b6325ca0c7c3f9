#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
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
using testing_support::ScratchDirectory;
using testing_support::ServerArguments;
using testing_support::SettingsArguments;

constexpr char kMessage[] = "Maintenance tonight";
// The server prints a datagram's line as it takes it: the reader's have long come by then.
constexpr std::chrono::milliseconds kQuietWait{500};
constexpr auto kTick = std::chrono::seconds(1);
constexpr uid_t kNobody = 65534;
// A history whose layout takes seconds, the history read and its layout begun, and a stop
// well short of the layout's end.
constexpr int kLongHistoryMessages = 1'000'000;
constexpr auto kLayoutUnderWay = std::chrono::milliseconds(500);
constexpr auto kPromptStop = std::chrono::seconds(2);
// The client ticks once a second: the first keep-alive follows the access request one tick
// later. The bounds leave room for a loaded machine, not for a missed or doubled tick.
constexpr auto kKeepAliveEarliest = std::chrono::milliseconds(500);
constexpr auto kKeepAliveLatest = std::chrono::seconds(3);

// The client program, without a display, in a scratch directory whose cln.ini (written by
// write-settings) connects at start in the world direction to a server of its own.
class ClientProgramTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(server_.Port(), 0) << "the server did not announce its port";
        const auto written = ChildProcess::RunToEnd(
            {.program = ACCESS_WRITE_SETTINGS_PATH,
             .arguments = SettingsArguments(server_.Port(), {"--direction", "world"}),
             .workingDirectory = directory_});
        ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    }

    ScratchDirectory scratch_;
    const std::string directory_ = std::filesystem::current_path().string();
    ServerProcess server_{ServerArguments({"--message", kMessage})};
};

TEST_P(ClientProgramTest, LogsInAtStartKeepsAliveAndLogsOutWhenStopped) {
    ChildProcess client({.program = ACCESS_CLIENT_PATH,
                         .workingDirectory = directory_,
                         .environment = {"QT_QPA_PLATFORM=offscreen"}});
    ASSERT_TRUE(server_.WaitForLine({"in", "KeyRequest"}));
    ASSERT_TRUE(server_.WaitForLine({"in", "AccessRequest", "login=alice", "direction=20"}));
    const auto granted = std::chrono::steady_clock::now();
    ASSERT_TRUE(server_.WaitForLine({"in", "KeepAlive", "login=alice", "seq=1"}));
    const auto keptAlive = std::chrono::steady_clock::now() - granted;
    EXPECT_GE(keptAlive, kKeepAliveEarliest);
    EXPECT_LE(keptAlive, kKeepAliveLatest);

    EXPECT_EQ(ChildProcess::ExitCode(client.Stop(GetParam())), 0);
    EXPECT_TRUE(server_.WaitForLine({"in", "Logout", "login=alice"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, ClientProgramTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM  ? "Term"
                                    : info.param == SIGINT ? "Int"
                                                           : "Hup";
                         });

// The window tells programs that ask how its session goes, as access-session does: no login
// and no datagram of theirs, and nothing told once the window has gone.
TEST_F(ClientProgramTest, ItsStatusIsReadWithoutLoggingIn) {
    ChildProcess client({.program = ACCESS_CLIENT_PATH,
                         .workingDirectory = directory_,
                         .environment = {"QT_QPA_PLATFORM=offscreen"}});
    ASSERT_TRUE(server_.WaitForLine({"in", "KeepAlive", "login=alice", "seq=1"}));
    const ChildProcess::Command status{.program = ACCESS_SESSION_PATH,
                                       .arguments = {"--status", "--json"},
                                       .workingDirectory = directory_};
    // The message comes with the first statistics, which the window reads at its next tick.
    nlohmann::json document;
    const auto deadline = std::chrono::steady_clock::now() + ChildProcess::kDeadline;
    while (!document.contains("last_message") && std::chrono::steady_clock::now() < deadline) {
        const auto run = ChildProcess::RunToEnd(status);
        ASSERT_EQ(ChildProcess::ExitCode(run.status), 0) << run.out << run.err;
        document = nlohmann::json::parse(run.out);
    }
    EXPECT_EQ(document["program"], "client");
    EXPECT_EQ(document["pid"], client.Pid());
    EXPECT_EQ(document["state"], "access-granted");
    EXPECT_EQ(document["direction"], "world");
    EXPECT_EQ(document["last_message"]["text"], kMessage);
    EXPECT_FALSE(server_.WaitForLine({"in"}, kQuietWait));

    ChildProcess watcher(
        {.program = ACCESS_SESSION_PATH, .arguments = {"--watch"}, .workingDirectory = directory_});
    ASSERT_TRUE(watcher.WaitForLine({"access", "granted", "(world),"}));
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop()), 0);
    EXPECT_TRUE(watcher.WaitForLine({"no", "session"}));
    EXPECT_EQ(ChildProcess::ExitCode(watcher.Stop()), 3);
    EXPECT_EQ(ChildProcess::ExitCode(ChildProcess::RunToEnd(status).status), 3);
}

// The window holds the password: no core dump of it, and no other process of the user may read
// its memory.
TEST_F(ClientProgramTest, ItsMemoryIsKeptFromTheUsersOtherProcesses) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running the program as another user needs root";
    }
    std::filesystem::permissions(directory_, std::filesystem::perms::all);
    ASSERT_EQ(::chown("cln.ini", kNobody, kNobody), 0);
    const std::filesystem::path runtime = std::filesystem::path(directory_) / "runtime";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
    ChildProcess client(ChildProcess::AsUser(
        kNobody,
        {.program = ACCESS_CLIENT_PATH,
         .workingDirectory = directory_,
         .environment = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.string()}}));
    ASSERT_TRUE(server_.WaitForLine({"in", "AccessRequest"}));
    EXPECT_EQ(ChildProcess::MemoryOwner(client.Pid()), 0U);
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop()), 0);
}

// Started with the hang-up ignored, as nohup starts it, the client outlives its terminal.
TEST_F(ClientProgramTest, StartedUnderNohupItIgnoresTheHangUp) {
    ChildProcess client({.program = "/usr/bin/nohup",
                         .arguments = {ACCESS_CLIENT_PATH},
                         .workingDirectory = directory_,
                         .environment = {"QT_QPA_PLATFORM=offscreen"}});
    ASSERT_TRUE(server_.WaitForLine({"in", "KeepAlive", "login=alice", "seq=1"}));
    ::kill(client.Pid(), SIGHUP);
    EXPECT_FALSE(server_.WaitForLine({"in", "Logout"}));
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop(SIGTERM)), 0);
    EXPECT_TRUE(server_.WaitForLine({"in", "Logout", "login=alice"}));
}

// The meeting point of the running copy lies in the user's runtime folder; a socket there
// that another user owns is never taken for a running copy, so it cannot keep the client away.
TEST_F(ClientProgramTest, OnlyTheUsersOwnSocketIsTheRunningCopy) {
    const std::filesystem::path runtime = std::filesystem::path(directory_) / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const ChildProcess::Command command{
        .program = ACCESS_CLIENT_PATH,
        .workingDirectory = directory_,
        .environment = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.string()}};
    std::string socketPath;
    {
        ChildProcess first(command);
        ASSERT_TRUE(server_.WaitForLine({"in", "KeyRequest"}));
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            if (entry.is_socket()) {
                socketPath = entry.path().string();
            }
        }
        ASSERT_FALSE(socketPath.empty());
        // A second start hands over to the first and ends.
        EXPECT_EQ(ChildProcess::ExitCode(ChildProcess::RunToEnd(command).status), 0);
        EXPECT_EQ(ChildProcess::ExitCode(first.Stop()), 0);
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can leave a socket that another user owns";
    }
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    std::filesystem::remove(socketPath);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(squatter, 1), 0);
    ASSERT_EQ(::chown(socketPath.c_str(), kNobody, kNobody), 0);

    ChildProcess client(command);
    EXPECT_TRUE(server_.WaitForLine({"in", "KeyRequest"}));
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop()), 0);
    ::close(squatter);
}

// An operator's message still on screen is kept in the history however many stop signals
// arrive while the program closes.
TEST_F(ClientProgramTest, RepeatedStopSignalsStillSaveTheHistory) {
    ChildProcess client({.program = ACCESS_CLIENT_PATH,
                         .workingDirectory = directory_,
                         .environment = {"QT_QPA_PLATFORM=offscreen"}});
    ASSERT_TRUE(server_.WaitForLine({"out", "StatsReply", "message=yes"}));
    // The next tick hands the message to the pager, whose box then waits for the user.
    std::this_thread::sleep_for(kTick * 2);
    for (int repeat = 0; repeat < 5; ++repeat) {
        ::kill(client.Pid(), SIGTERM);
    }
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop(SIGTERM)), 0);
    const auto history = ScratchDirectory::Read("history.ini");
    ASSERT_TRUE(history.has_value());
    EXPECT_NE(history->find(kMessage), std::string::npos);
}

// A long history is laid out for the pager in the background once the window is up; a stop
// signal meanwhile ends the program at once, not when the layout is done (seconds later).
TEST_F(ClientProgramTest, AStopDuringTheBackgroundLayoutEndsAtOnce) {
    {
        std::ofstream history("history.ini", std::ios::binary);
        for (int message = 0; message < kLongHistoryMessages; ++message) {
            history << "12:00:00 01/01/2024\r\nMessage " << message
                    << ": your balance is running low, please top up your account.\r\n\r\n";
        }
    }
    ChildProcess client(
        {.program = ACCESS_CLIENT_PATH,
         .workingDirectory = directory_,
         .environment = {"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=access.ui.debug=true"},
         .errorsAsLines = true});
    ASSERT_TRUE(client.WaitForLine({"first", "paint"}));
    std::this_thread::sleep_for(kLayoutUnderWay);
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop(SIGTERM)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, kPromptStop);
}

}  // namespace

// What the windows' command line gets, before any display or file is touched: in a folder
// without cln.ini and with no display at all.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    // The start of standard output, or of standard error where the output is empty; NAME
    // stands for the program's name.
    std::string said;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(WindowCommandLineTest, IsAnsweredBeforeTheDisplay) {
    const CommandLineCase& c = GetParam();
    ScratchDirectory scratch;
    for (const auto& [program, name] :
         {std::pair{ACCESS_CLIENT_PATH, "client"}, std::pair{ACCESS_MARVO_PATH, "marvo"}}) {
        const auto run = ChildProcess::RunToEnd(
            {.program = program,
             .arguments = c.arguments,
             .environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}});
        EXPECT_EQ(ChildProcess::ExitCode(run.status), c.exitCode) << name << run.out << run.err;
        const std::string& said = run.out.empty() ? run.err : run.out;
        std::string expected = c.said;
        expected.replace(expected.find("NAME"), 4, name);
        EXPECT_TRUE(said.starts_with(expected)) << said;
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path())) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCommandLineTest,
    ::testing::Values(
        CommandLineCase{"help", {"--help"}, 0, "usage: NAME [--help] [--version]"},
        CommandLineCase{"short_help", {"-platform", "offscreen", "-h"}, 0, "usage: NAME "},
        CommandLineCase{"version", {"--version"}, 0, "NAME "},
        CommandLineCase{"unknown_option", {"--connect"}, 2, "NAME: unknown option --connect\n"},
        CommandLineCase{"stray_argument", {"cln.ini"}, 2, "NAME: unexpected argument cln.ini\n"},
        CommandLineCase{"qt_option_without_value", {"-style"}, 2, "NAME: -style needs a value\n"},
        // One line and status 1, not Qt's lines and an abort.
        CommandLineCase{"no_display",
                        {},
                        1,
                        "NAME: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY "
                        "is set\n"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });
