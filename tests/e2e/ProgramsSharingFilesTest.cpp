#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ServerProcess.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"
#include "support/TestData.h"

namespace {

using e2e::ChildProcess;
using e2e::ServerProcess;
using testing_support::Occurrences;
using testing_support::ScratchDirectory;
using testing_support::ServerArguments;
using testing_support::SettingsArguments;

std::size_t CountLines(const std::vector<std::string>& lines,
                       const std::vector<std::string>& words) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        count += ChildProcess::HasWords(line, words) ? 1 : 0;
    }
    return count;
}

// Both editions and a server that greets every new session with a message; the programs
// connect at start from a cln.ini that the current edition's settings wrote.
class ProgramsTest : public ::testing::Test {
protected:
    // A working directory inside the scratch directory, prepared to connect at start.
    std::string PrepareDirectory(const std::string& name) {
        const std::filesystem::path path = std::filesystem::current_path() / name;
        std::filesystem::create_directory(path);
        const auto written = ChildProcess::RunToEnd(
            {.program = ACCESS_WRITE_SETTINGS_PATH,
             .arguments = SettingsArguments(server_.Port(), {"--auto-connect", "2"}),
             .workingDirectory = path.string()});
        EXPECT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
        return path.string();
    }

    // The program traces its window's doings, so a test can see when a message reached the pager.
    static ChildProcess::Command Program(const char* path, const std::string& directory) {
        return {
            .program = path,
            .workingDirectory = directory,
            .environment = {"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=access.ui.debug=true"},
            .errorsAsLines = true};
    }

    // Runs a program until the server's greeting has reached its pager, then stops it.
    void RunOneSession(const char* program, const std::string& directory) {
        ChildProcess running(Program(program, directory));
        ASSERT_TRUE(server_.WaitForLine({"out", "StatsReply", "message=yes"}));
        ASSERT_TRUE(running.WaitForLine({"access.ui:", "operator", "message"}));
        EXPECT_EQ(ChildProcess::ExitCode(running.Stop(SIGTERM)), 0);
        ASSERT_TRUE(server_.WaitForLine({"in", "Logout"}));
    }

    ScratchDirectory scratch_;
    ServerProcess server_{ServerArguments({"--message", "Greetings"})};
};

TEST_F(ProgramsTest, EditionsOneAfterTheOtherKeepEachOthersLines) {
    ASSERT_NE(server_.Port(), 0);
    const std::string directory = PrepareDirectory("shared");

    RunOneSession(ACCESS_CLIENT_PATH, directory);
    const std::string afterClient = *ScratchDirectory::Read(directory + "/history.ini");
    EXPECT_EQ(Occurrences(afterClient, "Greetings\r\n"), 1u);

    RunOneSession(ACCESS_MARVO_PATH, directory);
    EXPECT_EQ(CountLines(server_.Lines(), {"in", "AccessRequest", "length=24"}), 1u);
    const std::string afterMarvo = *ScratchDirectory::Read(directory + "/history.ini");
    EXPECT_TRUE(afterMarvo.starts_with(afterClient));
    EXPECT_EQ(Occurrences(afterMarvo, "Greetings\r\n"), 2u);

    const std::string settings = *ScratchDirectory::Read(directory + "/cln.ini");
    EXPECT_NE(settings.find("AutoConnectRes = 2\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find(testing_support::LoginLine()), std::string::npos) << settings;
}

// The session without a window keeps the operator's messages as the window does: the same
// entry, byte for byte, but for the time it came.
TEST_F(ProgramsTest, TheSessionWithoutAWindowKeepsMessagesAsTheWindowDoes) {
    ASSERT_NE(server_.Port(), 0);
    const std::string directory = PrepareDirectory("shared");
    RunOneSession(ACCESS_CLIENT_PATH, directory);
    const std::string byWindow = *ScratchDirectory::Read(directory + "/history.ini");

    const auto run = ChildProcess::RunToEnd(
        {.program = ACCESS_SESSION_PATH, .arguments = {"--once"}, .workingDirectory = directory});
    ASSERT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    const std::string both = *ScratchDirectory::Read(directory + "/history.ini");
    ASSERT_TRUE(both.starts_with(byWindow));
    const std::string bySession = both.substr(byWindow.size());
    const auto afterTimeLine = [](const std::string& entry) {
        return entry.substr(entry.find("\r\n"));
    };
    EXPECT_EQ(bySession.size(), byWindow.size());
    EXPECT_EQ(afterTimeLine(bySession), afterTimeLine(byWindow));
    EXPECT_EQ(afterTimeLine(byWindow), "\r\nGreetings\r\n\r\n");
}

// One session per folder, whichever program would run it; the windows of one edition still
// hand over to their running copy (below).
TEST_F(ProgramsTest, OneSessionPerFolderWhicheverProgram) {
    ASSERT_NE(server_.Port(), 0);
    const std::string directory = PrepareDirectory("shared");
    ChildProcess client(Program(ACCESS_CLIENT_PATH, directory));
    ASSERT_TRUE(server_.WaitForLine({"in", "AccessRequest"}));

    const auto session =
        ChildProcess::RunToEnd({.program = ACCESS_SESSION_PATH, .workingDirectory = directory});
    EXPECT_EQ(ChildProcess::ExitCode(session.status), 1);
    EXPECT_NE(session.err.find("client (process " + std::to_string(client.Pid()) + ")"),
              std::string::npos)
        << session.err;

    // The other edition's window says so in a box, which a stop signal closes.
    ChildProcess marvo(Program(ACCESS_MARVO_PATH, directory));
    EXPECT_TRUE(marvo.WaitForLine({"client", "(process"}));
    EXPECT_EQ(ChildProcess::ExitCode(marvo.Stop(SIGTERM)), 1);
    EXPECT_EQ(CountLines(server_.Lines(), {"in", "KeyRequest"}), 1u);

    // Once the window has ended, the folder's session is free again.
    EXPECT_EQ(ChildProcess::ExitCode(client.Stop(SIGTERM)), 0);
    const auto afterwards = ChildProcess::RunToEnd(
        {.program = ACCESS_SESSION_PATH, .arguments = {"--once"}, .workingDirectory = directory});
    EXPECT_EQ(ChildProcess::ExitCode(afterwards.status), 0) << afterwards.err;
}

TEST_F(ProgramsTest, OneCopyPerEditionAndDirectory) {
    ASSERT_NE(server_.Port(), 0);
    const std::string first = PrepareDirectory("first");
    const std::string second = PrepareDirectory("second");

    ChildProcess running(Program(ACCESS_CLIENT_PATH, first));
    ASSERT_TRUE(server_.WaitForLine({"in", "KeepAlive", "seq=1"}));

    // A second start in the same directory hands over to the running copy and ends.
    const auto again = ChildProcess::RunToEnd(Program(ACCESS_CLIENT_PATH, first));
    EXPECT_EQ(ChildProcess::ExitCode(again.status), 0);

    // One in another directory is a copy of its own, with its own session.
    ChildProcess elsewhere(Program(ACCESS_CLIENT_PATH, second));
    ASSERT_TRUE(server_.WaitForLine({"in", "KeyRequest"}));
    ASSERT_TRUE(server_.WaitForLine({"in", "AccessRequest"}));
    EXPECT_EQ(CountLines(server_.Lines(), {"in", "KeyRequest"}), 2u);

    EXPECT_EQ(ChildProcess::ExitCode(elsewhere.Stop(SIGTERM)), 0);
    EXPECT_EQ(ChildProcess::ExitCode(running.Stop(SIGTERM)), 0);
}

}  // namespace
