/*
 * End-to-end tests that drive a real SessionClient against a server process started for each test
 * on loopback. StartServer launches the server with per-test options and builds the login
 * parameters from the port it announces, so it must run before any login. The helpers step the
 * client: Login waits until access is granted, ExchangeKeepAlive sends the due keep-alive and
 * waits for its statistics, and PassInterval moves the fake clock to the next keep-alive. Tests
 * then check the client's figures and the lines the server printed for each datagram it took or
 * sent, and TearDown expects the server to end cleanly.
 */
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "ServerProcess.h"
#include "session/SessionClient.h"
#include "support/TestAccount.h"

namespace {

using e2e::ServerProcess;
using session::SessionClient;
using session::SessionState;
using session::StepResult;
using testing_support::kLogin;
using testing_support::kPassword;

// Spaces out polling while the real server answers, so StepUntil does not spin.
constexpr auto kStepPause = std::chrono::milliseconds(5);
// The direction sent in each login; the server logs it, and the first test looks for direction=20.
constexpr int kWorldDirection = 20;

// A real SessionClient against the real server over loopback. The client's clock is fake and
// moves only to pass the protocol's waits; the server answers in real time, so the client is
// stepped with short pauses until the expected state arrives.
class AccessServerTest : public ::testing::Test {
protected:
    void StartServer(const std::vector<std::string>& options) {
        server_.emplace(testing_support::ServerArguments(options));
        ASSERT_NE(server_->Port(), 0) << "the server did not announce its port";
        parameters_ = {.login = kLogin,
                       .password = kPassword,
                       .serverAddress = "127.0.0.1",
                       .port = server_->Port(),
                       .direction = kWorldDirection};
    }

    // Only a server still running is stopped, and its wait status must show a normal exit with
    // status 0.
    void TearDown() override {
        if (server_ && server_->Running()) {
            const int status = server_->Stop();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        }
    }

    // Steps until done() holds or a step reports something other than StepOk.
    StepResult StepUntil(const std::function<bool()>& done) {
        // The deadline runs on the real clock, not the fake one, because it bounds the wait for
        // the server's real-time answers.
        const auto deadline = std::chrono::steady_clock::now() + ServerProcess::kDeadline;
        for (;;) {
            const session::StepReport report = client_.Step();
            // A step without a message leaves message_ as it is, so a test that expects no new
            // message resets it first.
            if (report.message) {
                message_ = report.message;
            }
            const StepResult result = report.result;
            // done() is asked only after a StepOk; any other result returns at once, so a caller
            // waiting for a failure passes a done() that never holds.
            if (result != StepResult::StepOk || done()) {
                return result;
            }
            // On timeout the failure is recorded and the last result, StepOk, goes back to the
            // caller.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "still in state " << static_cast<int>(client_.state());
                return result;
            }
            std::this_thread::sleep_for(kStepPause);
        }
    }

    void Login() {
        client_.Connect(parameters_);
        // After the grant the client must be ready to send its first keep-alive, which
        // ExchangeKeepAlive relies on.
        ASSERT_EQ(StepUntil([this] { return client_.accessGranted() == 1; }), StepResult::StepOk);
        ASSERT_EQ(client_.state(), SessionState::KeepAliveDue);
    }

    // Sends the due keep-alive and waits for the statistics that answer it.
    void ExchangeKeepAlive() {
        ASSERT_EQ(client_.state(), SessionState::KeepAliveDue);
        // This one step sends the keep-alive; WaitInterval is reached only once the answering
        // statistics have arrived.
        ASSERT_EQ(client_.Step().result, StepResult::StepOk);
        ASSERT_EQ(StepUntil([this] { return client_.state() == SessionState::WaitInterval; }),
                  StepResult::StepOk);
    }

    // Lets the keep-alive interval pass on the fake clock.
    void PassInterval() {
        // Only the client's clock moves; the server sees no delay.
        now_ += SessionClient::kKeepAliveInterval;
        ASSERT_EQ(client_.Step().result, StepResult::StepOk);
        ASSERT_EQ(client_.state(), SessionState::KeepAliveDue);
    }

    std::size_t CountLines(const std::vector<std::string>& words) const {
        const auto& lines = server_->Lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return ServerProcess::HasWords(line, words); }));
    }

    // The client reads time only through the lambda below, so adding to now_ is how tests pass the
    // protocol's waits.
    std::int64_t now_ = 1'000'000;
    SessionClient client_{[this] { return now_; }};
    session::LoginParameters parameters_;
    // The last operator message a step of StepUntil reported.
    std::optional<session::Statistics::Message> message_;
    // Empty until StartServer, so each test picks its own server options; TearDown checks it
    // before stopping.
    std::optional<ServerProcess> server_;
};

TEST_F(AccessServerTest, SessionCarriesStatisticsMessageAndLogout) {
    // Given in UTF-8, as a terminal types them; on the wire in Windows-1251.
    const std::string localName = "\xCC\xE5\xF1\xF2\xED\xFB\xE9";
    const std::string longName = "International traffic";
    const std::string message = "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5: works at 02:00";
    StartServer({"--balance", "-12345", "--quota", "104857600", "--class", "7:Местный:5000",
                 "--class", "9:" + longName + ":123456789012", "--message",
                 "Внимание: works at 02:00"});
    const std::time_t before = std::time(nullptr);
    Login();
    ExchangeKeepAlive();

    EXPECT_EQ(client_.balance(), -12345);
    EXPECT_EQ(client_.quota(), 104857600);
    ASSERT_EQ(client_.records().size(), 2u);
    EXPECT_EQ(client_.records()[0].classId, 7u);
    EXPECT_EQ(client_.records()[0].NameText(), localName);
    EXPECT_EQ(client_.records()[0].bytes, 5000);
    EXPECT_EQ(client_.records()[1].classId, 9u);
    // The second class name comes back cut to its first 16 bytes.
    EXPECT_EQ(client_.records()[1].NameText(), longName.substr(0, 16));
    EXPECT_EQ(client_.records()[1].bytes, 123456789012);
    ASSERT_TRUE(message_.has_value());
    // The message text sits in a fixed buffer that need not end in a zero byte, so strnlen bounds
    // it by the buffer's size.
    EXPECT_EQ(
        std::string(message_->text.data(), strnlen(message_->text.data(), message_->text.size())),
        message);
    // The message's time must fall between the test's start and now.
    EXPECT_GE(message_->time, before);
    EXPECT_LE(message_->time, std::time(nullptr));

    // Later replies of the session: no message again, counters moving.
    message_.reset();
    PassInterval();
    ExchangeKeepAlive();
    EXPECT_FALSE(message_.has_value());
    EXPECT_EQ(client_.balance(), -12345);
    EXPECT_EQ(client_.quota(), 104857600);
    ASSERT_EQ(client_.records().size(), 2u);
    // Both class counters must have grown since the first reply.
    EXPECT_GT(client_.records()[0].bytes, 5000);
    EXPECT_GT(client_.records()[1].bytes, 123456789012);

    client_.Disconnect();
    // Waiting for the Logout line first means every earlier datagram line has been printed before
    // the counts below.
    ASSERT_TRUE(server_->WaitForLine({"in", "Logout", "login=alice"}));
    // Exactly one access request and one keep-alive per sequence number; each reply is logged with
    // whether it carried the message.
    EXPECT_EQ(CountLines({"in", "AccessRequest", "login=alice", "direction=20"}), 1u);
    EXPECT_EQ(CountLines({"in", "KeepAlive", "login=alice", "seq=1"}), 1u);
    EXPECT_EQ(CountLines({"in", "KeepAlive", "login=alice", "seq=2"}), 1u);
    EXPECT_EQ(CountLines({"out", "StatsReply", "message=yes"}), 1u);
    EXPECT_EQ(CountLines({"out", "StatsReply", "message=no"}), 1u);
}

TEST_F(AccessServerTest, SilentServerLeavesTheLoginUnanswered) {
    StartServer({"--silent"});
    client_.Connect(parameters_);
    // Waiting for the server to ignore the key request makes sure the next step finds no reply to
    // read.
    ASSERT_TRUE(server_->WaitForLine({"in", "KeyRequest", "ignored=silent"}));
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitKeyReply);
    // One tick past the key-reply timeout is the first moment the client gives up with
    // StepNoAnswer.
    now_ += SessionClient::kKeyReplyTimeout + 1;
    EXPECT_EQ(client_.Step().result, StepResult::StepNoAnswer);
}

struct RejectedLoginCase {
    const char* name;
    std::vector<std::string> options;
    const char* password;

    // Names each case by its name in test listings.
    friend void PrintTo(const RejectedLoginCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedLoginTest : public AccessServerTest,
                          public ::testing::WithParamInterface<RejectedLoginCase> {};

TEST_P(RejectedLoginTest, ClientReportsBadLoginAndSendsRejection) {
    StartServer(GetParam().options);
    parameters_.password = GetParam().password;
    client_.Connect(parameters_);
    // done() never holds, so stepping goes on until the first result that is not StepOk.
    EXPECT_EQ(StepUntil([] { return false; }), StepResult::StepBadLogin);
    EXPECT_EQ(client_.accessGranted(), 0);
    // A refused login still ends with a Logout that the server logs as a rejection.
    EXPECT_TRUE(server_->WaitForLine({"in", "Logout", "rejection"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedLoginTest,
    ::testing::Values(RejectedLoginCase{"WrongEcho", {"--wrong-echo"}, kPassword},
                      RejectedLoginCase{"WrongPassword", {}, "secreT"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnansweredCase {
    const char* name;
    std::vector<std::string> options;
    int answeredReplies;
    const char* reason;

    friend void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }
};

class UnansweredKeepAliveTest : public AccessServerTest,
                                public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredKeepAliveTest, ThirdUnansweredWaitDropsTheConnection) {
    const UnansweredCase& testCase = GetParam();
    StartServer(testCase.options);
    Login();
    // These replies are answered normally before the server starts ignoring keep-alives.
    for (int i = 0; i < testCase.answeredReplies; ++i) {
        ExchangeKeepAlive();
        PassInterval();
    }
    // Each round sends one keep-alive that goes unanswered, e.g. for StopAfterOne seq 1 was
    // answered, so the rounds send seq 2, 3 and so on; the client waits for statistics, the
    // interval passes, and only the last round drops the connection.
    for (std::uint8_t missed = 1; missed <= SessionClient::kMaxMissedReplies; ++missed) {
        const auto seq = std::to_string(testCase.answeredReplies + missed);
        ASSERT_EQ(client_.Step().result, StepResult::StepOk);
        ASSERT_TRUE(server_->WaitForLine({"in", "KeepAlive", "seq=" + seq, testCase.reason}));
        ASSERT_EQ(client_.Step().result, StepResult::StepOk);
        // The second step finds no statistics, so the client is still waiting for them.
        ASSERT_EQ(client_.state(), SessionState::WaitStats);
        now_ += SessionClient::kKeepAliveInterval;
        if (missed < SessionClient::kMaxMissedReplies) {
            ASSERT_EQ(client_.Step().result, StepResult::StepOk);
            ASSERT_EQ(client_.state(), SessionState::KeepAliveDue);
        } else {
            EXPECT_EQ(client_.Step().result, StepResult::StepDropped);
            EXPECT_EQ(client_.accessGranted(), 0);
        }
    }
}

// DropAll answers no keep-alive, so its unanswered rounds start at seq 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnansweredKeepAliveTest,
    ::testing::Values(UnansweredCase{"StopAfterOne", {"--stop-after", "1"}, 1, "ignored=stopped"},
                      UnansweredCase{"DropAll", {"--drop", "100"}, 0, "ignored=dropped"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
