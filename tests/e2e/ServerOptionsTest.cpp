/*
 * Checks how access-server reads its command line, both through ServerOptions::Parse directly and
 * by running the server program. Parse yields an outcome, Run or Invalid, together with the fields
 * it read. The direct tests cover every option with values at the edges of their ranges, the
 * defaults when only an account is given, a table of rejected inputs and the limit on traffic
 * classes. The process tests check that --help prints usage to standard output and exits 0, that
 * bad input prints usage to standard error and exits 2, and that a stop signal ends a running
 * server with 0.
 */
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "ServerProcess.h"
#include "tools/access-server/ServerOptions.h"

namespace {

using e2e::ChildProcess;

using access_server::ServerOptions;
using e2e::ServerProcess;

// The account splits at its first colon, so the password keeps any later colons; a class splits at
// its first and last colons, so its name may hold colons or be empty, and its last field may be
// negative. The numbers sit at the limits of their types: INT32_MIN for the balance, INT64_MAX for
// the quota and UINT64_MAX for a class id.
TEST(ServerOptionsTest, ReadsEveryOption) {
    const ServerOptions options =
        ServerOptions::Parse({"--account", "боб:pa:ss",   "--listen", "10.1.2.3:0",
                              "--balance", "-2147483648", "--quota",  "9223372036854775807",
                              "--class",   "5:a:b:-7",    "--class",  "18446744073709551615::0",
                              "--message", "hi",          "--silent", "--stop-after",
                              "3",         "--drop",      "100",      "--wrong-echo"});
    ASSERT_EQ(options.outcome, ServerOptions::Outcome::Run) << options.error;
    // The Cyrillic login comes back as one byte per letter, in the code page the server sends text
    // in.
    EXPECT_EQ(options.login, "\xE1\xEE\xE1");
    EXPECT_EQ(options.password, "pa:ss");
    EXPECT_EQ(options.listen, (platform::UdpSocket::Endpoint{0x0A010203, 0}));
    EXPECT_EQ(options.balance, INT32_MIN);
    EXPECT_EQ(options.quota, INT64_MAX);
    EXPECT_EQ(options.classes,
              (std::vector<ServerOptions::TrafficClass>{{5, "a:b", -7}, {UINT64_MAX, "", 0}}));
    EXPECT_EQ(options.message, "hi");
    EXPECT_TRUE(options.silent);
    EXPECT_EQ(options.stopAfter, 3u);
    EXPECT_EQ(options.dropPercent, 100);
    EXPECT_TRUE(options.wrongEcho);
}

TEST(ServerOptionsTest, AccountAloneServesEverythingOnTheDefaultPort) {
    const ServerOptions options = ServerOptions::Parse({"--account", "bob:"});
    ASSERT_EQ(options.outcome, ServerOptions::Outcome::Run) << options.error;
    EXPECT_EQ(options.password, "");
    EXPECT_EQ(options.listen, (platform::UdpSocket::Endpoint{0x7F000001, 5001}));
    EXPECT_TRUE(options.classes.empty());
    EXPECT_FALSE(options.message);
    EXPECT_FALSE(options.silent || options.wrongEcho || options.stopAfter || options.dropPercent);
}

// One rejected command line; name labels the generated test, and PrintTo shows it in failure
// output in place of the raw arguments.
struct InvalidCase {
    const char* name;
    std::vector<std::string> arguments;

    friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class InvalidOptionsTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidOptionsTest, IsRejected) {
    EXPECT_EQ(ServerOptions::Parse(GetParam().arguments).outcome, ServerOptions::Outcome::Invalid);
}

// Each case differs from a valid command line in one way, covering missing parts, unknown options,
// out-of-range numbers and text that cannot be sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidOptionsTest,
    ::testing::Values(
        InvalidCase{"NoAccount", {"--balance", "1"}},
        InvalidCase{"AccountWithoutColon", {"--account", "bob"}},
        InvalidCase{"MissingValue", {"--account", "bob:x", "--quota"}},
        InvalidCase{"UnknownOption", {"--account", "bob:x", "--verbose"}},
        InvalidCase{"ListenWithoutPort", {"--account", "bob:x", "--listen", "127.0.0.1"}},
        InvalidCase{"ListenHostName", {"--account", "bob:x", "--listen", "localhost:5001"}},
        InvalidCase{"ListenPortTooBig", {"--account", "bob:x", "--listen", "127.0.0.1:65536"}},
        InvalidCase{"BalanceTooBig", {"--account", "bob:x", "--balance", "2147483648"}},
        InvalidCase{"QuotaNotANumber", {"--account", "bob:x", "--quota", "12x"}},
        InvalidCase{"ClassZero", {"--account", "bob:x", "--class", "0:quota:1"}},
        InvalidCase{"ClassWithoutBytes", {"--account", "bob:x", "--class", "1:name"}},
        InvalidCase{"NegativeStopAfter", {"--account", "bob:x", "--stop-after", "-1"}},
        InvalidCase{"DropOverHundred", {"--account", "bob:x", "--drop", "101"}},
        // Text goes out in Windows-1251: what is not UTF-8, or not in that code page, is refused.
        InvalidCase{"PasswordNotUtf8", {"--account", "bob:\xEF\xE0"}},
        InvalidCase{"LoginOutsideTheCodePage", {"--account", "日本:x"}},
        InvalidCase{"MessageNotUtf8", {"--account", "bob:x", "--message", "\xC2\xED"}},
        InvalidCase{"MessageOutsideTheCodePage", {"--account", "bob:x", "--message", "日本"}},
        InvalidCase{"ClassNameNotUtf8", {"--account", "bob:x", "--class", "1:\xCC:5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty classes are refused; dropping the last --class pair leaves thirty-nine, which is accepted,
// so thirty-nine is the most one reply can hold.
TEST(ServerOptionsTest, RejectsMoreClassesThanOneReplyHolds) {
    std::vector<std::string> arguments{"--account", "bob:x"};
    for (int id = 1; id <= 40; ++id) {
        arguments.insert(arguments.end(), {"--class", std::to_string(id) + ":c:1"});
    }
    EXPECT_EQ(ServerOptions::Parse(arguments).outcome, ServerOptions::Outcome::Invalid);
    arguments.resize(arguments.size() - 2);
    EXPECT_EQ(ServerOptions::Parse(arguments).outcome, ServerOptions::Outcome::Run);
}

// --help is not an error: usage goes to standard output, standard error stays empty, and the exit
// status is 0.
TEST(ServerCommandLineTest, HelpPrintsUsageAndSucceeds) {
    const auto finished = ServerProcess::RunToEnd({"--help"});
    EXPECT_EQ(ChildProcess::ExitCode(finished.status), 0);
    EXPECT_TRUE(finished.out.starts_with("usage: access-server --account LOGIN:PASSWORD"))
        << finished.out;
    EXPECT_EQ(finished.err, "");
}

class BadCommandLineTest : public ::testing::TestWithParam<InvalidCase> {};

// Command-line errors exit with status 2 and print usage to standard error only.
TEST_P(BadCommandLineTest, ExitsWithUsageOnStandardError) {
    const auto finished = ServerProcess::RunToEnd(GetParam().arguments);
    EXPECT_EQ(ChildProcess::ExitCode(finished.status), 2);
    EXPECT_NE(finished.err.find("usage: access-server"), std::string::npos) << finished.err;
    EXPECT_EQ(finished.out, "");
}

// These run the real program, so one case per kind of failure is enough: no account, an unknown
// option and a value that is not a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLineTest,
    ::testing::Values(InvalidCase{"NoAccount", {}},
                      InvalidCase{"UnknownOption", {"--account", "bob:x", "--verbose"}},
                      InvalidCase{"BadNumber", {"--account", "bob:x", "--drop", "ten"}}),
    [](const auto& info) { return std::string(info.param.name); });

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, EndsTheServerWithSuccess) {
    // Port 0 makes the server pick a port and announce it; a nonzero Port() shows the server
    // started before the signal is sent.
    ServerProcess server({"--account", "bob:x", "--listen", "127.0.0.1:0"});
    ASSERT_NE(server.Port(), 0);
    EXPECT_EQ(ChildProcess::ExitCode(server.Stop(GetParam())), 0);
}

// SIGTERM and SIGINT both count as a normal stop.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

}  // namespace
