#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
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

const std::vector<std::string> kFigures = {"--balance", "152500",           "--quota", "1073741824",
                                           "--class",   "1:Local:15728640", "--class", "2:Idle:0"};
// The server prints a datagram's line as it takes it: the reader's have long come by then.
constexpr std::chrono::milliseconds kQuietWait{500};
// ISO 8601 with the zone's offset.
const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");

// The program under test: the build's own, or, where ACCESS_SESSION_UNDER_TEST names one, a
// build for another processor started under its emulator (tests/board/run-under-qemu).
std::string SessionProgram() {
    const char* other = std::getenv("ACCESS_SESSION_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : ACCESS_SESSION_PATH;
}

// Every line of a JSON feed, parsed; a line that is not JSON fails the test.
std::vector<nlohmann::json> Events(const std::string& out) {
    std::vector<nlohmann::json> events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    return events;
}

// What every event of the feed carries, and its last one.
void ExpectFeed(const std::vector<nlohmann::json>& events, int status) {
    ASSERT_FALSE(events.empty());
    for (const nlohmann::json& event : events) {
        EXPECT_EQ(event["version"], 1) << event;
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(), kIsoTime)) << event;
        EXPECT_TRUE(event["type"].is_string()) << event;
    }
    EXPECT_EQ(events.back(), nlohmann::json({{"version", 1},
                                             {"time", events.back()["time"]},
                                             {"type", "state"},
                                             {"state", "logged-out"},
                                             {"final", true},
                                             {"status", status}}));
}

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
        return {.program = SessionProgram(),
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

// The feed for programs: one statistics event per reply with every class, numbers as numbers,
// and a final state event.
TEST_F(AccessSessionTest, JsonLinesAreAFeedForPrograms) {
    std::vector<std::string> server = kFigures;
    server.insert(server.end(), {"--message", "Maintenance tonight"});
    Prepare(server);
    const auto run = ChildProcess::RunToEnd(
        Session({"--once", "--json", "--direction", "city", "--dir", directory_}));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    const std::vector<nlohmann::json> events = Events(run.out);
    ExpectFeed(events, 0);
    ASSERT_EQ(events.size(), 5u) << run.out;
    EXPECT_EQ(events[0]["state"], "logging-in");
    EXPECT_EQ(events[0]["direction"], "city");
    EXPECT_EQ(events[1]["state"], "access-granted");
    EXPECT_EQ(events[2]["type"], "statistics");
    EXPECT_EQ(events[2]["balance"],
              nlohmann::json({{"thousandths", 152500}, {"shown", "152.500"}}));
    EXPECT_EQ(events[2]["quota"], nlohmann::json({{"bytes", 1073741824}, {"shown", "1024.00"}}));
    EXPECT_EQ(events[2]["traffic"], nlohmann::json::parse(R"([
        {"id":1,"class":"Local","bytes":15728640,"shown":"15.00"},
        {"id":2,"class":"Idle","bytes":0,"shown":"0.00"}])"));
    EXPECT_EQ(events[3]["type"], "message");
    EXPECT_EQ(events[3]["text"], "Maintenance tonight");
    EXPECT_TRUE(std::regex_match(events[3]["sent"].get<std::string>(), kIsoTime));
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest", "direction=19"}));
}

// Every line a stopped program printed, parsed as the feed.
std::vector<nlohmann::json> EventsOf(const ChildProcess& program) {
    std::string out;
    for (const std::string& line : program.Lines()) {
        out += line + "\n";
    }
    return Events(out);
}

// However a run ends, its last event says so: a stop during a login, a stop while a kept
// connection waits to start again, a refused login.
TEST_F(AccessSessionTest, EveryWayOutEndsTheFeedWithAFinalState) {
    Prepare({"--silent"});
    ChildProcess login(Session({"--json"}));
    ASSERT_TRUE(server_->WaitForLine({"in", "KeyRequest"}));
    EXPECT_EQ(ChildProcess::ExitCode(login.Stop(SIGTERM)), 0);
    ExpectFeed(EventsOf(login), 0);

    // The kept connection waits for its next try: the error is the line's last word.
    server_.reset();
    Prepare({"--silent"}, {"--auto-connect", "2", "--keep-conn"});
    ChildProcess waiting(Session({"--json"}));
    ASSERT_TRUE(waiting.WaitForLine({"отвечает.\"}"}));
    EXPECT_EQ(ChildProcess::ExitCode(waiting.Stop(SIGTERM)), 0);
    const std::vector<nlohmann::json> kept = EventsOf(waiting);
    ExpectFeed(kept, 0);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1]["code"], "no-answer");

    server_.reset();
    Prepare({}, {"--password-file", testing_support::kWrongPasswordFile});
    const auto refused = ChildProcess::RunToEnd(Session({"--json"}));
    EXPECT_EQ(ChildProcess::ExitCode(refused.status), 3);
    const std::vector<nlohmann::json> events = Events(refused.out);
    ExpectFeed(events, 3);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2]["code"], "bad-login");
    EXPECT_EQ(events[events.size() - 2]["text"], "Неверный пароль (логин)");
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
                    {"--password-file", testing_support::kWrongPasswordFile},
                    {"--once"},
                    3,
                    "error: Неверный пароль (логин)\n"},
        FailureCase{"silent_server",
                    {"--silent"},
                    {},
                    {"--once", "--json"},
                    4,
                    R"("type":"error","code":"no-answer","text":"Сервер не отвечает."})"},
        FailureCase{
            "silent_without_keep_conn", {"--silent"}, {}, {}, 4, "error: Сервер не отвечает.\n"},
        FailureCase{"no_stored_password",
                    {},
                    {"--password-file", testing_support::kNoPasswordFile},
                    {"--once"},
                    2,
                    "Pass in cln.ini holds no password"},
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
                    "cannot use the folder /nonexistent/folder: No such file or directory"},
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
    ChildProcess session(ChildProcess::AsUser(kNobody, {.program = SessionProgram(),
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

// The program's output as the journal takes it: one stream for both, named in JOURNAL_STREAM.
ChildProcess::Command UnderTheJournal(ChildProcess::Command command) {
    command.arguments.insert(
        command.arguments.begin(),
        {"-c", R"(exec 2>&1; JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec "$0" "$@")",
         command.program});
    command.program = "/bin/sh";
    return command;
}

// Under the journal every line carries its priority, so errors land at err and --verbose's
// trace lines at debug; elsewhere no line does.
TEST_F(AccessSessionTest, UnderTheJournalLinesCarryTheirPriority) {
    Prepare({}, {"--password-file", testing_support::kWrongPasswordFile});
    const auto run = ChildProcess::RunToEnd(UnderTheJournal(Session({"--verbose"})));
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 3);
    EXPECT_NE(run.out.find("<6>logging in ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("<3>error: Неверный пароль (логин)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("<7>session: "), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_search(line, std::regex("^<[367]>"))) << line;
    }

    const auto plain = ChildProcess::RunToEnd(Session({"--verbose"}));
    EXPECT_NE(plain.err.find("access-session: session: "), std::string::npos) << plain.err;
    EXPECT_EQ((plain.out + plain.err).find("\n<"), std::string::npos) << plain.err;

    Prepare({}, {"--password-file", testing_support::kNoPasswordFile});
    const auto refused = ChildProcess::RunToEnd(UnderTheJournal(Session({})));
    EXPECT_EQ(ChildProcess::ExitCode(refused.status), 2);
    EXPECT_TRUE(refused.out.starts_with("<3>Pass in cln.ini holds no password")) << refused.out;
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

// cln.ini with one line's value replaced: what a hand edit makes of it.
std::string WithValue(const std::string& file, const std::string& key, const std::string& value) {
    return std::regex_replace(file, std::regex("(^|\n)" + key + " = [^\r\n]*"),
                              "$1" + key + " = " + value);
}

struct SettingsCase {
    const char* name;
    // cln.ini made from the one written for the server, or none for no file.
    std::function<std::optional<std::string>(const std::string&)> file;
    int exitCode;
    std::string said;
};

// Cases are named in test listings by their names, not their bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class AccessSessionSettingsTest : public AccessSessionTest,
                                  public ::testing::WithParamInterface<SettingsCase> {};

// Settings that cannot log in are refused before any datagram, naming the key and what it
// holds, with the status after which a service is not started again; the file is only read,
// whatever it holds, and --check says the same without logging in.
TEST_P(AccessSessionSettingsTest, AreCheckedBeforeTheNetworkAndLeftAsTheyAre) {
    const SettingsCase& c = GetParam();
    Prepare({});
    const std::optional<std::string> file =
        c.file(*testing_support::ScratchDirectory::Read("cln.ini"));
    std::filesystem::remove("cln.ini");
    if (file) {
        testing_support::ScratchDirectory::Write("cln.ini", *file);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--check"}, std::vector<std::string>{"--once"}}) {
        const auto run = ChildProcess::RunToEnd(Session(arguments));
        EXPECT_EQ(ChildProcess::ExitCode(run.status), c.exitCode) << arguments[0] << run.err;
        if (c.exitCode != 0 || arguments[0] == "--check") {
            EXPECT_NE((run.out + run.err).find(c.said), std::string::npos)
                << arguments[0] << ": " << run.out << run.err;
        }
        EXPECT_EQ(testing_support::ScratchDirectory::Read("cln.ini"), file) << arguments[0];
    }
    if (c.exitCode != 0) {
        const auto json = ChildProcess::RunToEnd(Session({"--json"}));
        const std::vector<nlohmann::json> events = Events(json.out);
        ExpectFeed(events, c.exitCode);
        EXPECT_EQ(events.front()["type"], "error");
        EXPECT_EQ(events.front()["code"], file ? "bad-settings" : "no-settings");
        EXPECT_FALSE(server_->WaitForLine({"in"}, kQuietWait)) << "a datagram was sent";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AccessSessionSettingsTest,
    ::testing::Values(
        SettingsCase{"empty_ip", [](const std::string& f) { return WithValue(f, "IP", ""); }, 2,
                     "IP in cln.ini is empty"},
        SettingsCase{"host_name",
                     [](const std::string& f) { return WithValue(f, "IP", "localhost"); }, 2,
                     R"(IP in cln.ini is "localhost": not a dotted IPv4 address)"},
        SettingsCase{"word_port",
                     [](const std::string& f) { return WithValue(f, "Port", "banana"); }, 2,
                     R"(Port in cln.ini is "banana": not a port number from 1 to 65535)"},
        SettingsCase{"no_login", [](const std::string& f) { return WithValue(f, "Login", ""); }, 2,
                     "Login in cln.ini is empty"},
        SettingsCase{"garbled",
                     [](const std::string&) {
                         return std::optional<std::string>(std::string("\0\xff\x13 garbage", 11));
                     },
                     2, "IP in cln.ini is empty"},
        SettingsCase{"missing", [](const std::string&) { return std::optional<std::string>(); }, 2,
                     "there is no cln.ini in"},
        // Edited by hand: a comment, a key twice, Unix line ends; the first of two keys counts.
        SettingsCase{"hand_edited",
                     [](const std::string& f) {
                         std::string lf = "; the operator's server\n" +
                                          std::regex_replace(f, std::regex("\r\n"), "\n");
                         return std::optional<std::string>(lf + "IP = 192.0.2.1\n");
                     },
                     0, "settings usable: server 127.0.0.1:"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        return std::string(info.param.name);
    });

// A password handed over as the service manager's credential stands in for the stored one, so
// a folder moved to another filesystem, where the stored one decodes to other bytes, needs no
// new scrambling.
TEST_F(AccessSessionTest, ACredentialStandsInForTheStoredPassword) {
    Prepare(kFigures, {"--password-file", testing_support::kWrongPasswordFile});
    const std::filesystem::path credentials = std::filesystem::path(directory_) / "credentials";
    std::filesystem::create_directory(credentials);
    std::ofstream(credentials / "password") << testing_support::kPassword << "\n";
    ChildProcess::Command command = Session({"--once"});
    command.environment = {"CREDENTIALS_DIRECTORY=" + credentials.string()};
    const auto run = ChildProcess::RunToEnd(command);
    EXPECT_EQ(ChildProcess::ExitCode(run.status), 0) << run.out << run.err;
    EXPECT_NE(run.out.find("access granted"), std::string::npos) << run.out;
}

// A folder's session told without logging in: while access-session holds it, and after.
TEST_F(AccessSessionTest, StatusIsReadWithoutADatagram) {
    Prepare(kFigures);
    ChildProcess holder(Session({}));
    ASSERT_TRUE(holder.WaitForLine({"traffic:", "Local:"}));
    ASSERT_TRUE(server_->WaitForLine({"in", "KeepAlive", "seq=1"}));

    const auto words = ChildProcess::RunToEnd(Session({"--status"}));
    EXPECT_EQ(ChildProcess::ExitCode(words.status), 0) << words.err;
    EXPECT_EQ(words.out, "access granted (world), balance 152.500, quota 1024.00 (M)\n");
    const auto json = ChildProcess::RunToEnd(Session({"--status", "--json"}));
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["program"], "access-session");
    EXPECT_EQ(document["pid"], holder.Pid());
    EXPECT_EQ(document["traffic"][1]["bytes"], 0);
    EXPECT_TRUE(std::regex_match(document["changed"].get<std::string>(), kIsoTime));
    // The holder's next datagram is a keep-alive half a minute away; the readers sent none.
    EXPECT_FALSE(server_->WaitForLine({"in"}, kQuietWait));

    // A watcher sees the session end; the document goes with its holder.
    ChildProcess watcher(Session({"--watch"}));
    ASSERT_TRUE(watcher.WaitForLine({"access", "granted"}));
    EXPECT_EQ(ChildProcess::ExitCode(holder.Stop()), 0);
    EXPECT_TRUE(watcher.WaitForLine({"no", "session"}));
    EXPECT_EQ(ChildProcess::ExitCode(watcher.Stop()), 3);
    const auto none = ChildProcess::RunToEnd(Session({"--status"}));
    EXPECT_EQ(ChildProcess::ExitCode(none.status), 3);
    EXPECT_EQ(none.out, "no session\n");
}

// A watcher started before any program runs the session sees one start, and the next after it.
TEST_F(AccessSessionTest, AWatcherSeesALateHolderComeAndAnotherFollow) {
    Prepare({});
    ChildProcess watcher(Session({"--watch"}));
    ASSERT_TRUE(watcher.WaitForLine({"no", "session"}));
    for (int holders = 0; holders < 2; ++holders) {
        ChildProcess holder(Session({}));
        EXPECT_TRUE(watcher.WaitForLine({"access", "granted"})) << holders;
        EXPECT_EQ(ChildProcess::ExitCode(holder.Stop()), 0);
        EXPECT_TRUE(watcher.WaitForLine({"no", "session"})) << holders;
    }
    EXPECT_EQ(ChildProcess::ExitCode(watcher.Stop()), 3);
}

// A holder killed outright leaves its document behind; a watcher learns of its end all the
// same, from the process itself rather than the file.
TEST_F(AccessSessionTest, AWatcherSeesAKilledHolderGo) {
    Prepare({});
    ChildProcess holder(Session({}));
    ASSERT_TRUE(holder.WaitForLine({"access", "granted"}));
    ASSERT_TRUE(server_->WaitForLine({"in", "KeepAlive", "seq=1"}));
    ChildProcess watcher(Session({"--watch", "--json"}));
    ASSERT_TRUE(watcher.WaitForLine({}));
    holder.Stop(SIGKILL);
    EXPECT_TRUE(watcher.WaitForLine({R"({"version":1,"state":"none"})"}));
    EXPECT_EQ(ChildProcess::ExitCode(watcher.Stop()), 3);
    ASSERT_EQ(watcher.Lines().size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(watcher.Lines().front())["state"], "access-granted");
}

// Read through a pipe whose reader stops reading after some lines (a status bar that ended, a
// `| head`): the session logs out and the watcher ends at once, not at their next line, nor
// killed by the broken pipe.
TEST_F(AccessSessionTest, AReaderThatGoesAwayEndsIt) {
    Prepare({});
    const struct {
        std::vector<std::string> arguments;
        std::string lines;
        int exitCode;
    } cases[] = {{{}, "2", 0}, {{"--watch"}, "1", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The pipeline's status is the session's, whatever head does.
        std::vector<std::string> arguments = {
            "-c", "set -o pipefail; \"$0\" \"$@\" | head -n " + c.lines, SessionProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = ChildProcess::RunToEnd(
            {.program = "/bin/bash", .arguments = arguments, .workingDirectory = directory_});
        EXPECT_EQ(ChildProcess::ExitCode(run.status), c.exitCode) << run.out << run.err;
    }
    EXPECT_TRUE(server_->WaitForLine({"in", "AccessRequest"}));
    EXPECT_TRUE(server_->WaitForLine({"in", "Logout"}));
}

// The program must run where no desktop is: nothing of Qt among what it loads.
TEST(AccessSessionProgramTest, LinksNoQt) {
    const auto run =
        ChildProcess::RunToEnd({.program = "/usr/bin/ldd", .arguments = {ACCESS_SESSION_PATH}});
    ASSERT_EQ(ChildProcess::ExitCode(run.status), 0) << run.err;
    EXPECT_NE(run.out.find("libcrypto"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libQt"), std::string::npos) << run.out;
}

}  // namespace
