#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ServerProcess.h"
#include "support/ScratchDirectory.h"

namespace {

using e2e::ChildProcess;
using e2e::ServerProcess;
using testing_support::ScratchDirectory;

constexpr char kLogin[] = "alice";
constexpr char kPassword[] = "secret";
constexpr char kWorldIndex[] = "2";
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
             .arguments = {"--login", kLogin, "--password", kPassword, "--server",
                           "127.0.0.1:" + std::to_string(server_.Port()), "--auto-connect",
                           kWorldIndex},
             .workingDirectory = directory_});
        ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    }

    ScratchDirectory scratch_;
    const std::string directory_ = std::filesystem::current_path().string();
    ServerProcess server_{
        {"--account", std::string(kLogin) + ":" + kPassword, "--listen", "127.0.0.1:0"}};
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

INSTANTIATE_TEST_SUITE_P(Signals, ClientProgramTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

}  // namespace
