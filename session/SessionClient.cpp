/*
 * Drives one client login over UDP as a non-blocking state machine. Connect sends a KeyRequest and
 * enters WaitKeyReply, and Step then acts on the current state. A valid KeyReply derives the
 * session key, checks the login echo and sends the AccessRequest. From then on, each keep-alive is
 * sent in KeepAliveDue, its statistics reply is awaited in WaitStats, and the pause in
 * WaitInterval; this repeats until three replies are missed or Disconnect logs out. Every packet
 * is built by a codec made afresh from the password and the current session key, and every
 * time-out is measured from lastSendTime_.
 */
#include "session/SessionClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cipher/SecretMemory.h"
#include "platform/BenchStamp.h"
#include "platform/FatalError.h"
#include "platform/Trace.h"

namespace session {

namespace {

constexpr platform::TraceLayer kTrace = platform::TraceLayer::Session;

// Names used in traces; a value outside the enum shows as ?.
const char* StateName(SessionState state) {
    switch (state) {
        case SessionState::Idle:
            return "Idle";
        case SessionState::WaitKeyReply:
            return "WaitKeyReply";
        case SessionState::KeepAliveDue:
            return "KeepAliveDue";
        case SessionState::WaitStats:
            return "WaitStats";
        case SessionState::WaitInterval:
            return "WaitInterval";
    }
    return "?";
}

const char* ResultName(StepResult result) {
    switch (result) {
        case StepResult::StepOk:
            return "StepOk";
        case StepResult::StepNoAnswer:
            return "StepNoAnswer";
        case StepResult::StepBadLogin:
            return "StepBadLogin";
        case StepResult::StepDropped:
            return "StepDropped";
    }
    return "?";
}

// errno is read right after the failed Open, before another call can change it; the process ends
// when no socket can be made.
platform::UdpSocket OpenSocketOrExit() {
    auto socket = platform::UdpSocket::Open();
    if (!socket) {
        platform::ExitOnFatalError(std::string("cannot create the UDP socket: ") +
                                   std::strerror(errno));
    }
    return std::move(*socket);
}

}  // namespace

SessionClient::SessionClient(platform::Clock clock, AccessRequestForm form)
    : SessionClient(std::move(clock), form, KeyAgreement()) {}

// The server endpoint is loopback at the default port until Connect sets the real one.
SessionClient::SessionClient(platform::Clock clock, AccessRequestForm form,
                             KeyAgreement keyAgreement)
    : clock_(std::move(clock)),
      accessRequestForm_(form),
      keyAgreement_(std::move(keyAgreement)),
      socket_(OpenSocketOrExit()),
      serverEndpoint_{platform::UdpSocket::kLoopback, kDefaultPort} {}

// Wipes the password text and the session key; the codecs made by Codec wipe their own copies.
SessionClient::~SessionClient() {
    cipher::SecretMemory::Wipe(parameters_.password);
    cipher::SecretMemory::Wipe(sessionKey_);
}

// Built for each use, so it always carries the current session key. The password key derived here
// is wiped at once, while the codec keeps its own copy until it is destroyed.
PacketCodec SessionClient::Codec() const {
    cipher::DesKey passwordKey = MakePasswordKey(parameters_.password);
    PacketCodec codec(passwordKey, sessionKey_);
    cipher::SecretMemory::Wipe(passwordKey);
    return codec;
}

// Time since lastSendTime_ was last stamped, in the clock's units; the time-outs compare it with
// kKeyReplyTimeout and kKeepAliveInterval.
std::int64_t SessionClient::Elapsed() const {
    return clock_() - lastSendTime_;
}

void SessionClient::SendPacket(std::span<const std::uint8_t> datagram) {
    // A failed send is not reported: the missing answer shows up as a time-out.
    const bool sent = socket_.SendTo(datagram, serverEndpoint_);
    // errno is saved before the trace call, since building the trace text could change it.
    const int error = errno;
    platform::Trace::Line(kTrace, [&] {
        return "out " + PacketTypeName(datagram) + " length " + std::to_string(datagram.size()) +
               (sent ? "" : std::string(" not sent: ") + std::strerror(error));
    });
}

void SessionClient::SetState(SessionState next) {
    if (next != state_) {
        platform::Trace::Line(kTrace, [&] {
            return std::string("state ") + StateName(state_) + " -> " + StateName(next);
        });
    }
    state_ = next;
}

long SessionClient::PollPacket() {
    // A zero time-out makes the poll return at once, so a step never waits.
    switch (socket_.Poll(0)) {
        case platform::UdpSocket::Readiness::Idle:
            return 0;
        case platform::UdpSocket::Readiness::Failed:
            platform::ExitOnFatalError(std::string("the socket readiness poll failed: ") +
                                       std::strerror(errno));
        case platform::UdpSocket::Readiness::Readable:
            break;
    }
    // The sender goes into senderEndpoint_, for the checks of StepWaitKeyReply.
    const long received = socket_.Receive(receiveBuffer_, senderEndpoint_);
    platform::Trace::Line(kTrace, [&] {
        if (received < 0) {
            return std::string("in: receive failed");
        }
        const auto datagram = std::span(receiveBuffer_).first(static_cast<std::size_t>(received));
        return "in " + PacketTypeName(datagram) + " length " + std::to_string(received);
    });
    return received;
}

int SessionClient::Connect(const LoginParameters& parameters) {
    // The parameters and endpoint are taken even while a login runs; only the sending below waits
    // for Idle.
    parameters_ = parameters;
    serverEndpoint_ = {platform::UdpSocket::AddressFromText(parameters_.serverAddress),
                       static_cast<std::uint16_t>(parameters_.port)};
    platform::Trace::Line(kTrace, [&] {
        return "connect to " + platform::UdpSocket::AddressToText(serverEndpoint_.address) + ":" +
               std::to_string(serverEndpoint_.port) + " direction " +
               std::to_string(parameters_.direction) + " in state " + StateName(state_);
    });
    // Traffic records and quota of an earlier connection are cleared in every state, but the
    // balance is kept.
    records_.clear();
    quota_ = 0;
    if (state_ != SessionState::Idle) {
        return 0;
    }
    DiscardQueued();
    SendPacket(Codec().KeyRequest(keyAgreement_.PublicKey()));
    // Stamped after the send, so the key-reply time-out counts from here.
    lastSendTime_ = clock_();
    SetState(SessionState::WaitKeyReply);
    return 0;
}

void SessionClient::DiscardQueued() {
    // A late reply of an earlier connection, or junk from anyone, would otherwise be taken for
    // the answer to the new login.
    int discarded = 0;
    // Poll(0) never waits, so the loop ends as soon as the queue is empty or 1024 datagrams have
    // been read.
    while (discarded < kMaxDiscarded &&
           socket_.Poll(0) == platform::UdpSocket::Readiness::Readable) {
        socket_.Receive(receiveBuffer_, senderEndpoint_);
        ++discarded;
    }
    if (discarded > 0) {
        platform::Trace::Line(kTrace, [&] {
            return "discarded " + std::to_string(discarded) + " datagrams queued before the login";
        });
    }
}

StepReport SessionClient::Step() {
    StepReport report;
    // Only results other than StepOk are traced, so a quiet connection does not fill the trace.
    report.result = StepState(report);
    if (report.result != StepResult::StepOk) {
        platform::Trace::Line(
            kTrace, [&] { return std::string("step result ") + ResultName(report.result); });
    }
    return report;
}

StepResult SessionClient::StepState(StepReport& report) {
    switch (state_) {
        case SessionState::Idle:
            return StepResult::StepOk;
        case SessionState::WaitKeyReply:
            return StepWaitKeyReply();
        case SessionState::KeepAliveDue:
            // Sends at once and moves to WaitStats, so a step in KeepAliveDue never waits on the
            // clock.
            SendKeepAlive();
            return StepResult::StepOk;
        case SessionState::WaitStats:
            return StepWaitStats(report);
        case SessionState::WaitInterval:
            // Counted from the last statistics reply or drop: kKeepAliveInterval units later, the
            // next keep-alive is due.
            if (Elapsed() >= kKeepAliveInterval) {
                SetState(SessionState::KeepAliveDue);
            }
            return StepResult::StepOk;
    }
    return StepResult::StepOk;
}

StepResult SessionClient::StepWaitKeyReply() {
    for (int read = 0; read < kMaxReadsPerTick; ++read) {
        const long received = PollPacket();
        if (received <= 0) {
            break;
        }
        // The port is left out of this check on purpose. Any datagram from the server's host that
        // is not a KeyReply ends the login, while a KeyReply from another port can still be
        // accepted.
        const bool fromServerAddress = senderEndpoint_.address == serverEndpoint_.address;
        const bool fromServer = fromServerAddress && senderEndpoint_.port == serverEndpoint_.port;
        // received is at least 1 here, so byte 0 holds the type code.
        if (receiveBuffer_[0] == static_cast<std::uint8_t>(PacketType::KeyReply)) {
            if (const std::optional<StepResult> result =
                    AcceptKeyReply(static_cast<std::size_t>(received), fromServer)) {
                return *result;
            }
        } else if (fromServerAddress) {
            SetState(SessionState::Idle);
            return StepResult::StepDropped;
        } else {
            TraceIgnored("not from the server");
        }
    }
    // The comparison is strict: with the request sent at 100 and kKeyReplyTimeout 3, a step at 103
    // still waits and one at 104 gives StepNoAnswer.
    if (Elapsed() > kKeyReplyTimeout) {
        SetState(SessionState::Idle);
        return StepResult::StepNoAnswer;
    }
    return StepResult::StepOk;
}

std::optional<StepResult> SessionClient::AcceptKeyReply(std::size_t length, bool fromServer) {
    // Anyone can send a datagram that starts like a KeyReply. Only one from the server's own
    // address and port ends the login when it fails; from elsewhere it is junk, unless it
    // answers this login (a server may answer from another port).
    if (!fromServer && length < kKeyReplySize) {
        TraceIgnored("a short reply not from the server");
        return std::nullopt;
    }
    // A short KeyReply is read from the whole receive buffer, as the servers have always
    // been answered; the comparison of the echo rejects it in practice.
    const std::span<const std::uint8_t, kKeyReplySize> reply(receiveBuffer_.data(), kKeyReplySize);
    const KeyAgreement::KeyField serverKey = Codec().KeyReplyServerKey(reply);
    // With an unusable key the session key would be a constant anyone can compute, so it is
    // never used. The server encrypts its key with the real password: read with a wrong one,
    // the key falls at or above the modulus about three times in a thousand, and the user
    // must then hear of a wrong password as with a wrong echo.
    const bool usableKey = KeyAgreement::IsUsablePeerKey(serverKey);
    if (usableKey) {
        // sessionKey_ is set before Codec is called below, so the echo is decrypted under the key
        // just derived.
        sessionKey_ = FoldSessionKey(keyAgreement_.ComputeSecret(serverKey));
    }
    const PacketCodec codec = Codec();
    // With an unusable key the echo is never decrypted, because the || stops first, and
    // sessionKey_ keeps its earlier value.
    if (!usableKey || !LoginEchoMatches(parameters_.login, codec.KeyReplyEcho(reply))) {
        if (!fromServer) {
            TraceIgnored(usableKey ? "a reply with a wrong echo not from the server"
                                   : "an unusable key not from the server");
            return std::nullopt;
        }
        platform::Trace::Line(kTrace, [usableKey] {
            return std::string(usableKey ? "wrong echo" : "unusable server key");
        });
        // The rejection Logout needs no key, so it can be sent even when no session key could be
        // derived.
        SendPacket(PacketCodec::RejectionLogout());
        accessGranted_ = 0;
        SetState(SessionState::Idle);
        return StepResult::StepBadLogin;
    }
    SendPacket(codec.AccessRequest(parameters_.login, parameters_.direction, accessRequestForm_));
    platform::BenchStamp::Mark("access-request");
    accessGranted_ = 1;
    // The first keep-alive carries sequence 1. KeepAliveDue makes the next step send it at once,
    // and that send restamps lastSendTime_.
    keepAliveSeq_ = 1;
    missedReplies_ = 0;
    SetState(SessionState::KeepAliveDue);
    return StepResult::StepOk;
}

void SessionClient::TraceIgnored(const char* why) const {
    platform::Trace::Line(kTrace, [why] { return std::string("ignored: ") + why; });
}

void SessionClient::SendKeepAlive() {
    SendPacket(Codec().KeepAlive(parameters_.login, keepAliveSeq_));
    lastSendTime_ = clock_();
    // The sequence grows with every send, including resends after a missed reply.
    ++keepAliveSeq_;
    SetState(SessionState::WaitStats);
}

StepResult SessionClient::StepWaitStats(StepReport& report) {
    // Junk queued before the answer is read past, so that an answered keep-alive is never
    // counted as missed.
    for (int read = 0; read < kMaxReadsPerTick; ++read) {
        const long received = PollPacket();
        if (received <= 0) {
            break;
        }
        // A reply too short for its header is dropped like any foreign datagram.
        if (receiveBuffer_[0] != static_cast<std::uint8_t>(PacketType::StatsReply) ||
            static_cast<std::size_t>(received) < kStatsHeaderSize) {
            continue;
        }
        missedReplies_ = 0;
        const auto datagram = std::span(receiveBuffer_).first(static_cast<std::size_t>(received));
        // A reply of exactly 32 bytes gives an empty payload: it counts as read, but nothing is
        // merged.
        const std::vector<std::uint8_t> payload = Codec().StatsPayload(datagram);
        report.statisticsRead = true;
        if (!payload.empty()) {
            ApplyStatistics(DecodeStatistics(payload), report);
        }
        // The interval is counted from the reply, not from the keep-alive.
        lastSendTime_ = clock_();
        SetState(SessionState::WaitInterval);
        return StepResult::StepOk;
    }
    // Whatever else arrived, the wait runs on the clock: junk must not keep a dead connection
    // looking alive.
    if (Elapsed() < kKeepAliveInterval) {
        return StepResult::StepOk;
    }
    // Example: if a keep-alive sent at 0 gets no answer, the first miss is counted at 30 and the
    // keep-alive is resent, the second miss at 60 resends again, and the third at 90 drops the
    // connection.
    ++missedReplies_;
    if (missedReplies_ < kMaxMissedReplies) {
        SetState(SessionState::KeepAliveDue);
        return StepResult::StepOk;
    }
    return Drop();
}

StepResult SessionClient::Drop() {
    // The server is gone: no Logout, it would not be heard either.
    accessGranted_ = 0;
    // Restamped so that Elapsed counts from the drop.
    lastSendTime_ = clock_();
    SetState(SessionState::Idle);
    return StepResult::StepDropped;
}

void SessionClient::Disconnect() {
    // Without granted access there is no session to end, and no Logout is sent.
    if (accessGranted_ == 0) {
        return;
    }
    // Uses the login currently held in parameters_.
    SendPacket(Codec().Logout(parameters_.login));
    SetState(SessionState::Idle);
    accessGranted_ = 0;
}

TrafficRecord* SessionClient::FindOrAppendRecord(std::uint64_t classId) {
    // A linear search by class id over at most kMaxRecords entries.
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const TrafficRecord& r) { return r.classId == classId; });
    if (found != records_.end()) {
        return &*found;
    }
    if (records_.size() >= kMaxRecords) {
        return nullptr;
    }
    // The returned pointer stays valid only until the next append, which can move the vector's
    // storage; ApplyStatistics uses each pointer at once.
    TrafficRecord& record = records_.emplace_back();
    record.classId = classId;
    return &record;
}

void SessionClient::ApplyStatistics(const Statistics& statistics, StepReport& report) {
    // Balance and quota are replaced only when the payload carries them; absent figures keep their
    // last values.
    if (statistics.balance) {
        balance_ = *statistics.balance;
    }
    if (statistics.quota) {
        quota_ = *statistics.quota;
    }
    for (const Statistics::ClassUpdate& update : statistics.classes) {
        TrafficRecord* record = FindOrAppendRecord(update.classId);
        if (record == nullptr) {
            continue;
        }
        if (update.bytes) {
            record->bytes = *update.bytes;
        }
        if (update.name) {
            // The old name is cleared first, so a shorter new name leaves no tail behind; a name
            // as long as the field is stored without a NUL.
            record->name.fill('\0');
            std::copy_n(update.name->begin(), std::min(update.name->size(), record->name.size()),
                        record->name.begin());
        }
    }
    // ORed in, so a second payload in the same step cannot clear a change already reported; a
    // later message replaces an earlier one.
    report.statisticsChanged = report.statisticsChanged || statistics.changed;
    if (statistics.message) {
        report.message = statistics.message;
    }
}

}  // namespace session
