#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ServerProcess.h"
#include "TerminalProcess.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"

namespace {

using e2e::ChildProcess;
using e2e::ServerProcess;
using e2e::TerminalProcess;
using testing_support::kLogin;
using testing_support::kPassword;

// An account as a Russian user types it; the server, like cln.ini, holds it in Windows-1251.
constexpr char kCyrillicLogin[] = "алиса";
constexpr char kCyrillicPassword[] = "пароль";

constexpr char kPasswordFile[] = "given-password";
constexpr auto kOwnerOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The set-up command, write-settings, on a folder of its own beside a server of its own; the
// proof of a set-up is access-session logging in with it.
class SetupCommandTest : public ::testing::Test {
protected:
    void Serve(const std::string& login, const std::string& password) {
        server_.emplace(std::vector<std::string>{"--account", login + ":" + password, "--listen",
                                                 "127.0.0.1:0"});
        ASSERT_NE(server_->Port(), 0) << "the server did not announce its port";
    }

    std::string Port() const { return std::to_string(server_->Port()); }
    std::string Server() const { return "127.0.0.1:" + Port(); }

    void ExpectLogIn(const std::string& folder) {
        const auto run = ChildProcess::RunToEnd(
            {.program = ACCESS_SESSION_PATH, .arguments = {"--once", "--dir", folder}});
        EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.out << run.err;
        EXPECT_NE(run.out.find("access granted\n"), std::string::npos) << run.out;
    }

    std::filesystem::path Settings() const { return std::filesystem::path(folder_) / "cln.ini"; }

    testing_support::ScratchDirectory scratch_;
    const std::string here_ = std::filesystem::current_path().string();
    const std::string folder_ = here_ + "/folder";
    const bool made_ = std::filesystem::create_directory(folder_);
    std::optional<ServerProcess> server_;
};

// Each answer after its question; a wrong one is asked again with the reason.
TEST_F(SetupCommandTest, AsksOnTheTerminalWithoutShowingThePassword) {
    Serve(kCyrillicLogin, kCyrillicPassword);
    TerminalProcess setup(ACCESS_WRITE_SETTINGS_PATH, {"--dir", folder_}, here_);
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        {"Server address: ", "localhost"},
        {"the server address is a dotted IPv4 address", "127.0.0.1"},
        {"Port: ", "65536"},
        {"the port is a whole number from 1 to 65535\r\nPort: ", Port()},
        {"Login: ", "ali\u2713e"},
        {"the login: character 4 has no Windows-1251 form\r\nLogin: ", kCyrillicLogin},
    };
    for (const auto& [question, answer] : dialogue) {
        ASSERT_TRUE(setup.WaitFor(question)) << setup.Shown();
        ASSERT_TRUE(setup.Type(answer + "\n"));
    }
    ASSERT_TRUE(setup.WaitFor("Password: ")) << setup.Shown();
    EXPECT_FALSE(setup.Echoes());
    ASSERT_TRUE(setup.Type(std::string(kCyrillicPassword) + "\n"));
    ASSERT_TRUE(setup.WaitFor("Connection at start: local, city, world or none: "))
        << setup.Shown();
    EXPECT_TRUE(setup.Echoes());
    ASSERT_TRUE(setup.Type("world\n"));
    ASSERT_TRUE(setup.WaitFor("Keep the connection, restarting a lost one (y/n): "));
    ASSERT_TRUE(setup.Type("n\n"));

    EXPECT_EQ(ChildProcess::ExitCode(setup.Finish()), 0) << setup.Shown();
    EXPECT_NE(setup.Shown().find("cln.ini written in " + folder_ + ": server " + Server() +
                                 ", login алиса, direction world\r\n"),
              std::string::npos)
        << setup.Shown();
    EXPECT_EQ(setup.Shown().find(kCyrillicPassword), std::string::npos) << setup.Shown();
    EXPECT_EQ(std::filesystem::status(Settings()).permissions(), kOwnerOnly);
    ExpectLogIn(folder_);
}

// A folder already set up offers its values, the password unshown: Enter keeps each.
TEST_F(SetupCommandTest, OffersTheFolderValuesItHas) {
    Serve(kLogin, kPassword);
    const auto written = ChildProcess::RunToEnd(
        {.program = ACCESS_WRITE_SETTINGS_PATH,
         .arguments = testing_support::SettingsArguments(server_->Port(), {"--dir", folder_})});
    ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;

    TerminalProcess setup(ACCESS_WRITE_SETTINGS_PATH, {"--dir", folder_, "--direction", "city"},
                          here_);
    for (const std::string& question :
         {std::string("Server address [127.0.0.1]: "),
          "Port [" + Port() + "]: ", std::string("Login [") + kLogin + "]: ",
          std::string("Password (Enter keeps the stored one): ")}) {
        ASSERT_TRUE(setup.WaitFor(question)) << setup.Shown();
        ASSERT_TRUE(setup.Type("\n"));
    }
    ASSERT_TRUE(setup.WaitFor("Keep the connection, restarting a lost one (y/n) [n]: "))
        << setup.Shown();
    ASSERT_TRUE(setup.Type("y\n"));
    EXPECT_EQ(ChildProcess::ExitCode(setup.Finish()), 0) << setup.Shown();
    EXPECT_NE(setup.Shown().find(", direction city, keeps the connection\r\n"), std::string::npos)
        << setup.Shown();
    ExpectLogIn(folder_);
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest", "direction=19"}));
}

struct StopCase {
    const char* name;
    // Typed at the password's question; none: the signal is sent.
    std::string keys;
    int signal;
    int exitCode;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupCommandStopTest : public SetupCommandTest,
                             public ::testing::WithParamInterface<StopCase> {};

// However the program ends while the password is typed unseen, the terminal shows typing again,
// and nothing is written: not even the folder a first set-up would make.
TEST_P(SetupCommandStopTest, LeavesTheTerminalShowingTypingAndWritesNothing) {
    const StopCase& c = GetParam();
    const std::string notMadeYet = folder_ + "/not-made-yet";
    TerminalProcess setup(ACCESS_WRITE_SETTINGS_PATH,
                          {"--dir", notMadeYet, "--server", "127.0.0.1:5001", "--login", kLogin},
                          here_);
    ASSERT_TRUE(setup.WaitFor("Password: ")) << setup.Shown();
    EXPECT_FALSE(setup.Echoes());
    if (c.keys.empty()) {
        setup.Signal(c.signal);
    } else {
        ASSERT_TRUE(setup.Type(c.keys));
    }
    const int status = setup.Finish();
    if (c.signal != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
        EXPECT_EQ(ChildProcess::ExitCode(status), c.exitCode) << setup.Shown();
        EXPECT_NE(setup.Shown().find("nothing written"), std::string::npos) << setup.Shown();
    }
    EXPECT_TRUE(setup.Echoes());
    EXPECT_FALSE(std::filesystem::exists(notMadeYet));
}

INSTANTIATE_TEST_SUITE_P(Ways, SetupCommandStopTest,
                         ::testing::Values(StopCase{"interrupt_key", "\x03", SIGINT, -1},
                                           StopCase{"terminate", "", SIGTERM, -1},
                                           StopCase{"end_of_input", "\x04", 0, 1}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// Where a script's password comes from.
enum class Source { File, Pipe, Credential };

struct ScriptCase {
    const char* name;
    Source source;
    std::string login;
    std::string password;

    friend void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }
};

class SetupCommandScriptTest : public SetupCommandTest,
                               public ::testing::WithParamInterface<ScriptCase> {};

// Everything by options, the password never on the command line, and no terminal to ask on.
TEST_P(SetupCommandScriptTest, WritesSettingsThatLogIn) {
    const ScriptCase& c = GetParam();
    Serve(c.login, c.password);
    std::filesystem::create_directory("credentials");
    const std::string file =
        c.source == Source::Credential ? "credentials/password" : kPasswordFile;
    std::ofstream(file) << c.password << "\n";
    std::filesystem::permissions(file, kOwnerOnly);
    std::vector<std::string> arguments = {"--dir",   folder_, "--server",    Server(),
                                          "--login", c.login, "--direction", "world"};
    ChildProcess::Command command{.program = ACCESS_WRITE_SETTINGS_PATH, .workingDirectory = here_};
    if (c.source == Source::File) {
        // A path of the caller's folder, not of the one set up.
        arguments.insert(arguments.end(), {"--password-file", kPasswordFile});
    } else if (c.source == Source::Pipe) {
        arguments.insert(arguments.end(), {"--password-file", "-"});
        arguments.insert(arguments.begin(),
                         {"-c", std::string("cat ") + kPasswordFile + " | \"$0\" \"$@\"",
                          ACCESS_WRITE_SETTINGS_PATH});
        command.program = "/bin/sh";
    } else {
        command.environment = {"CREDENTIALS_DIRECTORY=" + here_ + "/credentials"};
    }
    command.arguments = arguments;
    const auto run = ChildProcess::RunToEnd(command);
    ASSERT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "cln.ini written in " + folder_ + ": server " + Server() + ", login " +
                           c.login + ", direction world\n");
    EXPECT_EQ(std::filesystem::status(Settings()).permissions(), kOwnerOnly);
    ExpectLogIn(folder_);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SetupCommandScriptTest,
    ::testing::Values(ScriptCase{"password_file", Source::File, kLogin, kPassword},
                      ScriptCase{"standard_input", Source::Pipe, kLogin, kPassword},
                      ScriptCase{"credential", Source::Credential, kLogin, kPassword},
                      ScriptCase{"cyrillic_account", Source::File, kCyrillicLogin,
                                 kCyrillicPassword}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// A first set-up on a fresh machine names a folder nobody made yet: it is made, parents too,
// and only its owner may enter it, as the launcher and the service make theirs.
TEST_F(SetupCommandTest, MakesTheFolderForItsOwnerAlone) {
    Serve(kLogin, kPassword);
    const std::string fresh = here_ + "/config/access-client";
    const auto written = ChildProcess::RunToEnd(
        {.program = ACCESS_WRITE_SETTINGS_PATH,
         .arguments = testing_support::SettingsArguments(server_->Port(), {"--dir", fresh})});
    ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    EXPECT_EQ(std::filesystem::status(fresh).permissions(), std::filesystem::perms::owner_all);
    ExpectLogIn(fresh);
}

// The password is scrambled for the file system of the folder set up, which need not be the
// caller's: here one in memory, the caller's on the disk.
TEST_F(SetupCommandTest, ScramblesForTheFileSystemOfTheFolderSetUp) {
    Serve(kLogin, kPassword);
    const testing_support::ScratchDirectory elsewhere(
        testing_support::ScratchDirectory::MemoryFolder());
    const std::string folder = std::filesystem::current_path().string();
    const auto written = ChildProcess::RunToEnd(
        {.program = ACCESS_WRITE_SETTINGS_PATH,
         .arguments = testing_support::SettingsArguments(server_->Port(), {"--dir", folder}),
         .workingDirectory = here_});
    ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    ExpectLogIn(folder);
}

// Without a terminal the values missing are named, and nothing is written.
TEST_F(SetupCommandTest, WithoutATerminalNamesWhatIsMissing) {
    const auto run = ChildProcess::RunToEnd(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" \"$@\" </dev/null", ACCESS_WRITE_SETTINGS_PATH, "--dir",
                       folder_, "--login", kLogin}});
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 2);
    EXPECT_NE(run.err.find("--server ADDRESS:PORT and a password (--password-file FILE, or the "
                           "credential \"password\") missing, and standard input is no terminal"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(Settings()));
}

// A password file of "-" on a terminal would show the password as it is typed.
TEST_F(SetupCommandTest, RefusesToReadThePasswordFileFromATerminal) {
    TerminalProcess setup(ACCESS_WRITE_SETTINGS_PATH, {"--dir", folder_, "--password-file", "-"},
                          here_);
    EXPECT_EQ(ChildProcess::ExitCode(setup.Finish()), 2);
    EXPECT_NE(setup.Shown().find("standard input is a terminal"), std::string::npos)
        << setup.Shown();
    EXPECT_FALSE(std::filesystem::exists(Settings()));
}

}  // namespace
