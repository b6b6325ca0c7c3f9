/*
 * Drives SessionClient against a Peer socket on loopback and checks each datagram it sends against
 * a recorded exchange loaded from packets.json. The client's clock is the fixture's now_, so
 * timeouts move only when a test advances it, while datagrams really travel through sockets. That
 * is why StepWhileIn polls with short real sleeps. The tests walk the state machine: Connect sends
 * a KeyRequest, a KeyReply moves the client to KeepAliveDue with an AccessRequest, each KeepAlive
 * waits for a StatsReply, three unanswered waits drop the session without a Logout, and Disconnect
 * sends a Logout.
 */
#include "session/SessionClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Trace.h"
#include "support/TestData.h"

namespace {

using platform::UdpSocket;
using session::SessionClient;
using session::SessionState;
using session::StepResult;
using testing_support::FromHex;
using testing_support::LoadVectors;
using Bytes = std::vector<std::uint8_t>;

// The clock's starting value; ClockSetBackExtendsTheWait moves it back to kStart - 100.
constexpr std::int64_t kStart = 1'000'000;
// Several tests advance the clock by literal 29 and 30 seconds, so they expect this interval to be
// 30.
constexpr std::int64_t kKeepAliveInterval = SessionClient::kKeepAliveInterval;

// The recorded exchange for login "alice", password "secret": fixed client exponent, a
// server reply made for it, and every packet the client must send.
const nlohmann::json& Exchange() {
    // Loaded once per process and shared by every test. A missing vector throws, so each test that
    // needs it fails instead of comparing against nothing.
    static const nlohmann::json exchange = [] {
        for (const auto& item : LoadVectors("packets.json")) {
            if (item["name"] == "login of 5 characters") {
                return item;
            }
        }
        throw std::runtime_error("exchange vector missing");
    }();
    return exchange;
}

Bytes Hex(const char* field) {
    return FromHex(Exchange()[field].get<std::string>());
}

// Tests ask for direction 19, the value the fixture puts in parameters_.
Bytes AccessRequestFor(int direction) {
    for (const auto& request : Exchange()["access_request"]) {
        if (request["direction"] == direction) {
            return FromHex(request["hex"].get<std::string>());
        }
    }
    throw std::runtime_error("direction missing");
}

// Keep-alive vectors are keyed by sequence number; only 1 and 2 are compared byte for byte here.
Bytes KeepAliveFor(std::uint64_t seq) {
    for (const auto& keepAlive : Exchange()["keep_alive"]) {
        if (keepAlive["seq"].get<std::uint64_t>() == seq) {
            return FromHex(keepAlive["hex"].get<std::string>());
        }
    }
    throw std::runtime_error("sequence missing");
}

// The server's side of the loopback: it sees what the client sends and answers it.
class Peer {
public:
    // Binding to port 0 leaves the port choice to the system; the chosen port is read back so the
    // client can be pointed at it.
    Peer() : socket_(*UdpSocket::Open()) {
        EXPECT_TRUE(socket_.Bind({UdpSocket::kLoopback, 0}));
        port_ = socket_.LocalEndpoint()->port;
    }

    std::uint16_t port() const { return port_; }

    // The next datagram from the client, or nothing within a second.
    std::optional<Bytes> Receive() {
        // Waits up to 1000 ms, so a test that expects nothing pays about a second before it gets
        // nullopt.
        if (socket_.Poll(1000) != UdpSocket::Readiness::Readable) {
            return std::nullopt;
        }
        std::array<std::uint8_t, UdpSocket::kMaxDatagram> buffer{};
        // Records the sender in client_. Send and SendFromElsewhere answer that endpoint, so they
        // are meant to follow a Receive from the client.
        const long length = socket_.Receive(buffer, client_);
        if (length < 0) {
            return std::nullopt;
        }
        return Bytes(buffer.begin(), buffer.begin() + length);
    }

    // Poll(0) does not wait: it reports only what has already arrived.
    bool Quiet() { return socket_.Poll(0) == UdpSocket::Readiness::Idle; }

    void Send(const Bytes& datagram) { ASSERT_TRUE(socket_.SendTo(datagram, client_)); }
    // The same, from another port of the server's address: anyone on the machine.
    void SendFromElsewhere(const Bytes& datagram) {
        // A second socket, so the datagram leaves from a port other than the one the client sent
        // to.
        ASSERT_TRUE(elsewhere_.SendTo(datagram, client_));
    }

private:
    UdpSocket socket_;
    UdpSocket elsewhere_ = *UdpSocket::Open();
    UdpSocket::Endpoint client_;
    std::uint16_t port_ = 0;
};

class SessionClientTest : public ::testing::Test {
protected:
    // The clock lambda reads now_, which is declared before client_ and so is set before the
    // client exists. The fixed exponent x makes the key exchange, and so every packet, repeat the
    // recorded vector. Direction 19 matches AccessRequestFor(19).
    explicit SessionClientTest(
        session::AccessRequestForm form = session::AccessRequestForm::WithDirection)
        : client_([this] { return now_; }, form,
                  session::KeyAgreement(FromHex(Exchange()["x"].get<std::string>()))) {
        parameters_ = {.login = Exchange()["login"],
                       .password = Exchange()["password"],
                       .serverAddress = "127.0.0.1",
                       .port = peer_.port(),
                       .direction = 19};
    }

    // Steps until the client leaves `state` or reports something; a datagram on loopback
    // may take a moment to reach the client's socket.
    StepResult StepWhileIn(SessionState state) {
        // A real-time limit of two seconds, separate from the fake clock, bounds waiting for
        // loopback delivery.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            lastReport_ = client_.Step();
            const StepResult result = lastReport_.result;
            // Returns on the first step that reports a non-Ok result or leaves the state; a
            // dropped login, for example, gives its result at once.
            if (result != StepResult::StepOk || client_.state() != state) {
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Returning StepOk after the failure still lets the caller's own state checks fail with
        // their own messages.
        ADD_FAILURE() << "client stayed in state " << static_cast<int>(state);
        return StepResult::StepOk;
    }

    // The password key with an all-zero second key reads and builds packets of the login phase,
    // before a session key exists. The tests use it to build a KeyReply carrying a chosen server
    // key.
    session::PacketCodec ServerCodec() const {
        return session::PacketCodec(
            session::MakePasswordKey(Exchange()["password"].get<std::string>()), cipher::DesKey{});
    }

    // The session key comes from the vector, which lets the test decode the client's keep-alives
    // and encrypt stats replies the client accepts.
    session::PacketCodec SessionCodec() const {
        cipher::DesKey sessionKey{};
        const Bytes key = Hex("session_key");
        std::copy(key.begin(), key.end(), sessionKey.begin());
        return session::PacketCodec(
            session::MakePasswordKey(Exchange()["password"].get<std::string>()), sessionKey);
    }

    // Logs in and consumes the KeyRequest and the AccessRequest.
    void LogIn() {
        client_.Connect(parameters_);
        ASSERT_EQ(peer_.Receive(), Hex("key_request"));
        peer_.Send(Hex("key_reply"));
        ASSERT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
        ASSERT_EQ(client_.state(), SessionState::KeepAliveDue);
        // The AccessRequest is consumed but not compared; NormalExchange compares it.
        ASSERT_TRUE(peer_.Receive().has_value());
    }

    // Sends the next KeepAlive and checks that it carries number `seq`.
    Bytes ExpectKeepAlive(std::uint64_t seq) {
        // A single step in KeepAliveDue must both send the keep-alive and move to WaitStats.
        EXPECT_EQ(client_.Step().result, StepResult::StepOk);
        EXPECT_EQ(client_.state(), SessionState::WaitStats);
        const auto datagram = peer_.Receive();
        if (!datagram) {
            ADD_FAILURE() << "no keep-alive " << seq;
            return {};
        }
        // Decodes the datagram with the session codec so that sequence numbers beyond the recorded
        // vectors can be checked too.
        const auto packet = SessionCodec().ReadClientPacket(*datagram);
        EXPECT_TRUE(packet && packet->sequence == seq) << "keep-alive " << seq;
        return *datagram;
    }

    // Logs in and lets two keep-alive waits run out: the third keep-alive is on its way.
    void LogInAndMissTwoReplies() {
        // Trace: keep-alive 1 goes out. Then, twice, 30 seconds pass, the wait runs out back to
        // KeepAliveDue, and keep-alives 2 and 3 follow. The client ends in WaitStats with two
        // waits missed.
        LogIn();
        ExpectKeepAlive(1);
        for (std::uint64_t seq = 2; seq <= 3; ++seq) {
            now_ += kKeepAliveInterval;
            client_.Step().result;
            ExpectKeepAlive(seq);
        }
    }

    // The reply must be read and the client must settle in WaitInterval before the next keep-alive
    // is due.
    void AnswerStats(const Bytes& payload) {
        peer_.Send(SessionCodec().StatsReply(payload));
        ASSERT_EQ(StepWhileIn(SessionState::WaitStats), StepResult::StepOk);
        ASSERT_EQ(client_.state(), SessionState::WaitInterval);
    }

    std::int64_t now_ = kStart;
    Peer peer_;
    SessionClient client_;
    session::LoginParameters parameters_;
    // The report of StepWhileIn's last step.
    session::StepReport lastReport_;
};

// Balance 12345, quota 100 MiB, class 7 "Local" with 5000 bytes, end.
Bytes SamplePayload() {
    Bytes payload = {1, 4, 0x39, 0x30, 0, 0};
    const Bytes quota = {2, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x06, 0, 0, 0, 0};
    const Bytes counter = {2, 16, 7, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0};
    Bytes name{3, 24, 7, 0, 0, 0, 0, 0, 0, 0, 'L', 'o', 'c', 'a', 'l'};
    name.resize(name.size() + 11, 0);
    // The cast gives the braced list one element type; &name alone would be a pointer to
    // non-const.
    for (const Bytes* item : {&quota, &counter, static_cast<const Bytes*>(&name)}) {
        payload.insert(payload.end(), item->begin(), item->end());
    }
    payload.push_back(0);
    return payload;
}

// Walks a whole session and compares every packet with the vector, byte for byte.
TEST_F(SessionClientTest, NormalExchangeSendsEveryPacketByteForByte) {
    client_.Connect(parameters_);
    EXPECT_EQ(client_.state(), SessionState::WaitKeyReply);
    EXPECT_EQ(peer_.Receive(), Hex("key_request"));

    peer_.Send(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::KeepAliveDue);
    EXPECT_EQ(client_.accessGranted(), 1);
    EXPECT_EQ(peer_.Receive(), AccessRequestFor(19));

    EXPECT_EQ(ExpectKeepAlive(1), KeepAliveFor(1));
    AnswerStats(SamplePayload());
    EXPECT_EQ(client_.balance(), 12345);
    EXPECT_EQ(client_.quota(), 104857600);
    ASSERT_EQ(client_.records().size(), 1u);
    EXPECT_EQ(client_.records()[0].classId, 7u);
    EXPECT_EQ(client_.records()[0].NameText(), "Local");
    EXPECT_EQ(client_.records()[0].bytes, 5000);
    EXPECT_TRUE(lastReport_.statisticsChanged);

    // The interval counts from the handled reply: at +29 the client still waits, and at +30 the
    // next keep-alive is due.
    now_ += 29;
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitInterval);
    now_ += 1;
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::KeepAliveDue);
    EXPECT_EQ(ExpectKeepAlive(2), KeepAliveFor(2));

    // Disconnect goes straight to Idle, drops access and sends the Logout.
    client_.Disconnect();
    EXPECT_EQ(client_.state(), SessionState::Idle);
    EXPECT_EQ(client_.accessGranted(), 0);
    EXPECT_EQ(peer_.Receive(), Hex("logout"));
}

class LegacySessionClientTest : public SessionClientTest {
protected:
    // The same fixture, with the access request built without a direction.
    LegacySessionClientTest() : SessionClientTest(session::AccessRequestForm::WithoutDirection) {}
};

TEST_F(LegacySessionClientTest, AccessRequestCarriesNoDirection) {
    client_.Connect(parameters_);
    peer_.Receive();
    peer_.Send(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    const auto request = peer_.Receive();
    ASSERT_TRUE(request.has_value());
    // Without a direction the request is 24 bytes; the trace test shows 32 with one.
    EXPECT_EQ(request->size(), 24u);
    EXPECT_EQ(*request, Hex("access_request_legacy"));
}

// An idle client sends nothing and reports no problem.
TEST_F(SessionClientTest, IdleStepDoesNothing) {
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::Idle);
    EXPECT_TRUE(peer_.Quiet());
}

// Three seconds after the KeyRequest the client still waits; at four it gives up. Only more than
// three seconds ends the login.
TEST_F(SessionClientTest, KeyReplyWaitGivesUpAfterMoreThanThreeSeconds) {
    client_.Connect(parameters_);
    peer_.Receive();
    now_ += 3;
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitKeyReply);
    now_ += 1;
    EXPECT_EQ(client_.Step().result, StepResult::StepNoAnswer);
    EXPECT_EQ(client_.state(), SessionState::Idle);
    EXPECT_EQ(client_.accessGranted(), 0);
}

// An unexpected datagram from the server's own endpoint ends the login as dropped, unlike the same
// sort of datagram from elsewhere in KeyRepliesFromElsewhere.
TEST_F(SessionClientTest, ForeignDatagramDuringLoginDropsIt) {
    client_.Connect(parameters_);
    peer_.Receive();
    peer_.Send({0x50, 1, 2, 3});
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepDropped);
    EXPECT_EQ(client_.state(), SessionState::Idle);
}

// A KeyReply made with another password is refused, and the client answers with the recorded
// reject logout.
TEST_F(SessionClientTest, WrongPasswordReplyIsRejectedInClear) {
    client_.Connect(parameters_);
    peer_.Receive();
    peer_.Send(Hex("key_reply_wrong_password"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepBadLogin);
    EXPECT_EQ(client_.state(), SessionState::Idle);
    EXPECT_EQ(client_.accessGranted(), 0);
    EXPECT_EQ(peer_.Receive(), Hex("logout_reject"));
}

// A one-byte datagram that starts like a KeyReply must be refused as a bad login without reading
// past its end.
TEST_F(SessionClientTest, ShortKeyReplyIsReadSafely) {
    client_.Connect(parameters_);
    peer_.Receive();
    peer_.Send({0x30});
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepBadLogin);
}

// With this address nothing reaches the peer, and four seconds later the login ends as NoAnswer,
// just as with a silent server.
TEST_F(SessionClientTest, UnusableServerAddressEndsLoginWithoutAnswer) {
    parameters_.serverAddress = "server.example";
    client_.Connect(parameters_);
    EXPECT_TRUE(peer_.Quiet());
    now_ += 4;
    EXPECT_EQ(client_.Step().result, StepResult::StepNoAnswer);
}

// Each round: a keep-alive, at +29 still WaitStats, at +1 more the wait runs out. Rounds 1 and 2
// go back to KeepAliveDue; round 3 drops the session. The extra second keeps the next round off
// the same instant.
TEST_F(SessionClientTest, SilentServerDropsConnectionAfterThreeWaitsWithoutLogout) {
    LogIn();
    for (std::uint64_t seq = 1; seq <= 3; ++seq) {
        ExpectKeepAlive(seq);
        now_ += 29;
        EXPECT_EQ(client_.Step().result, StepResult::StepOk);
        EXPECT_EQ(client_.state(), SessionState::WaitStats);
        now_ += 1;
        const StepResult result = client_.Step().result;
        if (seq < 3) {
            EXPECT_EQ(result, StepResult::StepOk);
            EXPECT_EQ(client_.state(), SessionState::KeepAliveDue);
            EXPECT_EQ(client_.accessGranted(), 1);
        } else {
            EXPECT_EQ(result, StepResult::StepDropped);
            EXPECT_EQ(client_.state(), SessionState::Idle);
            EXPECT_EQ(client_.accessGranted(), 0);
        }
        now_ += 1;
    }
    // After a drop the client sends no Logout.
    EXPECT_FALSE(peer_.Receive().has_value()) << "no Logout after a lost connection";
}

TEST_F(SessionClientTest, ReplyResetsMissedWaits) {
    LogInAndMissTwoReplies();
    // A bare 32-byte reply counts as an answer but carries no statistics.
    peer_.Send(SessionCodec().StatsReply({}));
    // Missed waits go back to zero, so three fresh waits are needed: keep-alives 4, 5 and 6 each
    // go unanswered, and only the fourth 30-second step drops the session.
    EXPECT_EQ(StepWhileIn(SessionState::WaitStats), StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitInterval);
    EXPECT_FALSE(lastReport_.statisticsChanged);
    for (std::uint64_t seq = 4; seq <= 6; ++seq) {
        now_ += 30;
        client_.Step().result;
        ExpectKeepAlive(seq);
    }
    now_ += 30;
    EXPECT_EQ(client_.Step().result, StepResult::StepDropped) << "the third fresh wait ran out";
}

// Runs after two waits are already missed, so only the third wait is left.
TEST_F(SessionClientTest, ForeignDatagramsNeitherAnswerNorHoldTheKeepAliveClock) {
    LogInAndMissTwoReplies();
    // Junk on every tick, short replies among it: none resets the missed waits, and the third
    // wait still runs out on time.
    StepResult result = StepResult::StepOk;
    // One fake-clock second per tick, for a whole interval: each tick sends a 31-byte run or a
    // short datagram starting with 0x30. The session must stay in WaitStats until the last tick
    // drops it.
    for (std::int64_t second = 1; second <= kKeepAliveInterval; ++second) {
        peer_.Send(second % 2 == 0 ? Bytes(31, 0x50) : Bytes{0x30, 0, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now_ += 1;
        result = client_.Step().result;
        if (result != StepResult::StepOk) {
            break;
        }
        EXPECT_EQ(client_.state(), SessionState::WaitStats);
    }
    EXPECT_EQ(result, StepResult::StepDropped);
    EXPECT_EQ(client_.accessGranted(), 0);
}

// Two hundred junk datagrams, half from the server's port and half from another, queue ahead of a
// real reply. The 50 ms sleep lets all of them arrive.
TEST_F(SessionClientTest, JunkQueuedBeforeAnAnswerDoesNotHideIt) {
    LogIn();
    ExpectKeepAlive(1);
    for (int junk = 0; junk < 100; ++junk) {
        peer_.Send(junk % 2 == 0 ? Bytes(31, 0x50) : Bytes{0x30, 0, 0});
        peer_.SendFromElsewhere({0x41, static_cast<std::uint8_t>(junk)});
    }
    peer_.Send(SessionCodec().StatsReply(SamplePayload()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One tick finds the answer behind the junk.
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitInterval);
    // The answer also clears the missed-reply count.
    EXPECT_EQ(client_.missedReplies(), 0);
    EXPECT_EQ(client_.balance(), 12345);
}

// KeyReply-like datagrams from another port, whether short, of full size or made with the wrong
// password, are skipped without a reject being sent.
TEST_F(SessionClientTest, KeyRepliesFromElsewhereEndALoginOnlyWhenTheyAnswerIt) {
    // Junk that starts like a KeyReply, short or with a wrong echo, and datagrams of other
    // kinds, from another port: read past, no rejection sent; then the server's answer.
    client_.Connect(parameters_);
    peer_.Receive();
    peer_.SendFromElsewhere({0x30, 1, 2});
    peer_.SendFromElsewhere(Bytes(session::kKeyReplySize, 0x30));
    peer_.SendFromElsewhere(Hex("key_reply_wrong_password"));
    peer_.Send(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    EXPECT_EQ(client_.accessGranted(), 1);
    EXPECT_EQ(peer_.Receive(), AccessRequestFor(19)) << "no rejection before it";
    client_.Disconnect();
    peer_.Receive();

    // A server that answers from another port is still heard.
    client_.Connect(parameters_);
    // Second round: a correct KeyReply is accepted even from another port, so the source port
    // alone does not rule a datagram out.
    EXPECT_EQ(peer_.Receive(), Hex("key_request"));
    peer_.SendFromElsewhere(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    EXPECT_EQ(client_.accessGranted(), 1);
}

// Connect during a running session sends nothing and stays in WaitInterval. It clears the records
// and the quota but leaves the balance at 12345.
TEST_F(SessionClientTest, ConnectWhileRunningOnlyClearsStatistics) {
    LogIn();
    ExpectKeepAlive(1);
    AnswerStats(SamplePayload());
    client_.Connect(parameters_);
    EXPECT_EQ(client_.state(), SessionState::WaitInterval);
    EXPECT_TRUE(client_.records().empty());
    EXPECT_EQ(client_.quota(), 0);
    EXPECT_EQ(client_.balance(), 12345);
    EXPECT_FALSE(peer_.Receive().has_value());
}

// Disconnect while waiting for the KeyReply neither goes Idle nor sends anything, and the reply
// that follows still completes the login.
TEST_F(SessionClientTest, DisconnectDuringLoginLetsTheReplyThrough) {
    client_.Connect(parameters_);
    peer_.Receive();
    client_.Disconnect();
    EXPECT_EQ(client_.state(), SessionState::WaitKeyReply);
    EXPECT_TRUE(peer_.Quiet());
    peer_.Send(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    EXPECT_EQ(peer_.Receive(), AccessRequestFor(19));
}

// A late stats reply and five short datagrams starting with 0x30 wait in the socket while the
// client is idle. One idle step must come back Ok, and a new login must then succeed.
TEST_F(SessionClientTest, DatagramsQueuedBeforeALoginDoNotEndIt) {
    LogIn();
    client_.Disconnect();
    peer_.Receive();
    // A late reply and junk from anyone wait in the socket while the client is idle; one
    // starts like a KeyReply.
    peer_.Send(SessionCodec().StatsReply(SamplePayload()));
    for (int junk = 0; junk < 5; ++junk) {
        peer_.Send({0x30, static_cast<std::uint8_t>(junk)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);

    client_.Connect(parameters_);
    EXPECT_EQ(peer_.Receive(), Hex("key_request"));
    peer_.Send(Hex("key_reply"));
    EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::KeepAliveDue);
    EXPECT_EQ(client_.accessGranted(), 1);
}

// A server key that cannot be used is what a wrong password gives about three times in a
// thousand (the key read with it falls at or above the modulus): the user hears of a wrong
// password, and the key is never used.
TEST_F(SessionClientTest, AnUnusableServerKeyIsAWrongPassword) {
    // The loop tries this value and an all-0xff field of kKeySize bytes. Each goes through a full
    // login and must end as a bad login with the reject logout, leaving the client Idle.
    const std::string modulusLessOne =
        "ff3d9dd9d920639624ebd4694976d34a3f2192858a31c0ce090f77b5e7006c484946f7e8f4a1813190060870"
        "e9ae0218542a3f00f24a1350";
    for (const std::string& hex :
         {modulusLessOne, std::string(2 * session::KeyAgreement::kKeySize, 'f')}) {
        session::KeyAgreement::KeyField key{};
        const Bytes bytes = FromHex(hex);
        std::copy(bytes.begin(), bytes.end(), key.begin());
        client_.Connect(parameters_);
        peer_.Receive();
        peer_.Send(ServerCodec().KeyReply(key, session::MakeLoginField(parameters_.login)));
        EXPECT_EQ(StepWhileIn(SessionState::WaitKeyReply), StepResult::StepBadLogin) << hex;
        EXPECT_EQ(client_.state(), SessionState::Idle);
        EXPECT_EQ(client_.accessGranted(), 0);
        EXPECT_EQ(peer_.Receive(), Hex("logout_reject"));
    }
}

// After a reply at kStart the clock jumps back to kStart - 100 and then forward. At kStart + 29
// the client still waits, and at kStart + 30 the keep-alive is due.
TEST_F(SessionClientTest, ClockSetBackExtendsTheWait) {
    LogIn();
    ExpectKeepAlive(1);
    AnswerStats(SamplePayload());
    now_ = kStart - 100;
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    now_ = kStart + 29;
    EXPECT_EQ(client_.Step().result, StepResult::StepOk);
    EXPECT_EQ(client_.state(), SessionState::WaitInterval);
    now_ = kStart + 30;
    client_.Step().result;
    EXPECT_EQ(client_.state(), SessionState::KeepAliveDue);
}

// A new login starts keep-alives at 1 again, not where the last session stopped.
TEST_F(SessionClientTest, NewConnectionStartsKeepAlivesAtOne) {
    LogIn();
    ExpectKeepAlive(1);
    client_.Disconnect();
    peer_.Receive();
    LogIn();
    ExpectKeepAlive(1);
}

// Keeps the trace lines of the session layer.
class RecordingSink : public platform::TraceSink {
public:
    // Installs itself as the global sink and removes itself in the destructor, so it must outlive
    // the calls whose trace it keeps.
    RecordingSink() { platform::Trace::Install(this); }
    ~RecordingSink() override { platform::Trace::Install(nullptr); }

    // Only the session layer is recorded, so lines from other layers cannot break the exact list
    // below.
    bool Enabled(platform::TraceLayer layer) const override {
        return layer == platform::TraceLayer::Session;
    }
    void Write(platform::TraceLayer, std::string_view line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};

// The expected lines give only packet names, lengths, states and the endpoint with its direction;
// neither the login nor the password may appear.
TEST_F(SessionClientTest, TraceNamesPacketsAndStatesButNoSecrets) {
    RecordingSink sink;
    LogIn();
    ExpectKeepAlive(1);
    client_.Disconnect();
    const std::vector<std::string> expected = {
        "connect to 127.0.0.1:" + std::to_string(peer_.port()) + " direction 19 in state Idle",
        "out KeyRequest length 64",
        "state Idle -> WaitKeyReply",
        "in KeyReply length 80",
        "out AccessRequest length 32",
        "state WaitKeyReply -> KeepAliveDue",
        "out KeepAlive length 32",
        "state KeepAliveDue -> WaitStats",
        "out Logout length 24",
        "state WaitStats -> Idle"};
    // Compared exactly, including order: each packet is traced before the state change it causes.
    EXPECT_EQ(sink.lines, expected);
}

}  // namespace
