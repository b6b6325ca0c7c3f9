#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/UdpSocket.h"
#include "session/DecodeStatistics.h"
#include "session/KeyAgreement.h"
#include "session/PacketCodec.h"
#include "session/StatisticsItem.h"
#include "session/TrafficRecord.h"

namespace session {

enum class SessionState {
    Idle = 0,
    WaitKeyReply = 1,
    KeepAliveDue = 2,
    WaitStats = 3,
    WaitInterval = 4
};

enum class StepResult { StepOk = 0, StepNoAnswer = 1, StepBadLogin = 2, StepDropped = 3 };

// What one step did besides its result: the news a reader must not miss, each told once.
struct StepReport {
    StepResult result = StepResult::StepOk;
    // A statistics reply was read; statisticsChanged when it said its figures changed.
    bool statisticsRead = false;
    bool statisticsChanged = false;
    std::optional<Statistics::Message> message;
};

// What a login is made with. Only the first 16 bytes of the login and the first 8 of the
// password take part in the protocol.
struct LoginParameters {
    std::string login;
    std::string password;
    std::string serverAddress;
    int port = 0;
    int direction = 0;
};

// The one UDP client of the access protocol. It never blocks and owns no thread: its owner
// calls Connect with the login data, then Step once a second, and reads the step's report and
// the figures below.
class SessionClient {
public:
    static constexpr std::int64_t kKeyReplyTimeout = 3;
    static constexpr std::int64_t kKeepAliveInterval = 30;
    static constexpr std::uint8_t kMaxMissedReplies = 3;
    static constexpr std::uint16_t kDefaultPort = 5001;
    // A real server reports a handful of traffic classes; a server inventing new ones in every
    // reply must not grow the list without bound.
    static constexpr std::size_t kMaxRecords = 256;
    // Datagrams queued before a login are discarded, up to this many: a flood cannot hold the
    // login up.
    static constexpr int kMaxDiscarded = 1024;
    // A tick reads on past foreign datagrams, up to this many, to find the one it waits for.
    static constexpr int kMaxReadsPerTick = 256;

    // Creates the key pair and the socket; a socket failure ends the process.
    explicit SessionClient(platform::Clock clock,
                           AccessRequestForm form = AccessRequestForm::WithDirection);
    SessionClient(platform::Clock clock, AccessRequestForm form, KeyAgreement keyAgreement);
    virtual ~SessionClient();

    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // Consecutive keep-alive waits that ran out without a reply; the third ends the connection.
    std::uint8_t missedReplies() const { return missedReplies_; }
    // The socket, for an owner that steps as soon as an awaited reply can be read.
    int socketDescriptor() const { return socket_.descriptor(); }

    // Starts a login with these parameters, after discarding whatever waits in the socket
    // from before. While a login or connection runs it only takes the parameters and clears
    // the statistics.
    int Connect(const LoginParameters& parameters);
    // Advances the state machine by one tick.
    StepReport Step();
    // Ends a granted connection with a Logout; does nothing otherwise.
    void Disconnect();
    // Ends a granted connection as lost, without a Logout, as when the server stops
    // answering: StepDropped.
    StepResult Drop();

    // Merges one decoded statistics payload into the figures below: figures of listed classes
    // are replaced, a new class is appended while the list has room. Its news go into the
    // report.
    void ApplyStatistics(const Statistics& statistics, StepReport& report);

    SessionState state() const { return state_; }
    int accessGranted() const { return accessGranted_; }
    std::int32_t balance() const { return balance_; }
    std::int64_t quota() const { return quota_; }
    const std::vector<TrafficRecord>& records() const { return records_; }
    // The direction of the login in progress or granted.
    int direction() const { return parameters_.direction; }

private:
    void SendPacket(std::span<const std::uint8_t> datagram);
    // 0 when nothing waits, else the receive's result: a length, or negative on failure.
    long PollPacket();
    PacketCodec Codec() const;
    std::int64_t Elapsed() const;

    // Every change of state goes through here, so that it can be traced.
    void SetState(SessionState next);
    StepResult StepState(StepReport& report);
    StepResult StepWaitKeyReply();
    StepResult StepWaitStats(StepReport& report);
    // The result of a KeyReply of length bytes, or nothing when it is junk to read past.
    std::optional<StepResult> AcceptKeyReply(std::size_t length, bool fromServer);
    void TraceIgnored(const char* why) const;
    void SendKeepAlive();
    // Null when the class is new and the list is full.
    TrafficRecord* FindOrAppendRecord(std::uint64_t classId);
    void DiscardQueued();

    platform::Clock clock_;
    AccessRequestForm accessRequestForm_;
    LoginParameters parameters_;
    SessionState state_ = SessionState::Idle;
    int accessGranted_ = 0;
    std::int32_t balance_ = 0;
    std::int64_t quota_ = 0;
    std::vector<TrafficRecord> records_;
    KeyAgreement keyAgreement_;
    platform::UdpSocket socket_;
    platform::UdpSocket::Endpoint serverEndpoint_;
    platform::UdpSocket::Endpoint senderEndpoint_;
    cipher::DesKey sessionKey_{};
    std::int64_t lastSendTime_ = 0;
    std::array<std::uint8_t, kMaxDatagramSize> receiveBuffer_{};
    std::uint64_t keepAliveSeq_ = 0;
    std::uint8_t missedReplies_ = 0;
};

}  // namespace session
