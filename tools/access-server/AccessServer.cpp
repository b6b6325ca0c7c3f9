/*
 * Emulates a one-account access server on a UDP socket. Run waits on the stop-signal descriptor
 * and the socket together, then drains every queued datagram through ServeOne, which passes each
 * one to Handle. Handle finds the sender's Session by endpoint and decodes with that session's
 * key. It dispatches KeyRequest, KeepAlive and Logout to code that appends to a shared details
 * string, sends any Answer, then writes an "in" line and, for an answer, an "out" line.
 * OnKeyRequest creates sessions, Logout erases them, and statsRepliesSent_ counts statistics
 * replies across all sessions.
 */
#include "tools/access-server/AccessServer.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/BenchStamp.h"
#include "platform/FatalError.h"
#include "session/KeyAgreement.h"
#include "tools/access-server/StatsPayload.h"

namespace access_server {

namespace {

using platform::UdpSocket;
using session::PacketType;

constexpr int kPercent = 100;

// Shifts the address up 16 bits and ORs in the port to form the sessions_ map key.
std::uint64_t EndpointKey(const UdpSocket::Endpoint& endpoint) {
    return (static_cast<std::uint64_t>(endpoint.address) << 16) | endpoint.port;
}

std::string PeerText(const UdpSocket::Endpoint& peer) {
    return UdpSocket::AddressToText(peer.address) + ":" + std::to_string(peer.port);
}

std::string Describe(const char* direction, std::span<const std::uint8_t> datagram,
                     const UdpSocket::Endpoint& peer) {
    return std::string(direction) + " " + session::PacketTypeName(datagram) +
           " length=" + std::to_string(datagram.size()) + " peer=" + PeerText(peer);
}

// Logins are bytes in the client's code page; anything that could blur a log line is escaped
// so that each field stays one space-free word.
std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x21 to 0x7E other than the backslash pass unchanged; the rest, space included,
        // become \xHH, so the login "a b" is logged as a\x20b.
        if (byte > ' ' && byte < 0x7F && byte != '\\') {
            escaped += c;
        } else {
            char code[5];
            // The four characters plus the terminating NUL fill the five-byte buffer exactly.
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}

std::string LoginDetails(const session::ClientPacket& packet) {
    // A packet without a login field adds nothing to the line.
    return packet.loginField ? " login=" + Escaped(session::LoginFieldText(*packet.loginField))
                             : "";
}

}  // namespace

std::optional<AccessServer> AccessServer::Open(ServerOptions options, std::ostream& log,
                                               platform::Clock clock) {
    // When the socket cannot be made or bound there is no server at all; main then reads errno for
    // its message.
    auto socket = UdpSocket::Open();
    if (!socket || !socket->Bind(options.listen)) {
        return std::nullopt;
    }
    return AccessServer(std::move(options), log, std::move(clock), std::move(*socket));
}

// passwordKey_ is derived from options_ after the move, which works because options_ is declared
// first; the generator is seeded afresh each run, so which keep-alives --drop loses differs
// between runs.
AccessServer::AccessServer(ServerOptions options, std::ostream& log, platform::Clock clock,
                           UdpSocket socket)
    : options_(std::move(options)),
      passwordKey_(session::MakePasswordKey(options_.password)),
      log_(&log),
      clock_(std::move(clock)),
      socket_(std::move(socket)),
      random_(std::random_device{}()) {}

UdpSocket::Endpoint AccessServer::LocalEndpoint() const {
    // Shows the real port when port 0 was asked for, and falls back to the configured endpoint if
    // the socket cannot report one.
    return socket_.LocalEndpoint().value_or(options_.listen);
}

void AccessServer::Run(platform::StopSignalSet& stopSignals) {
    // The stop-signal descriptor sits beside the socket, so a signal wakes the indefinite poll
    // just as a datagram does.
    std::array<pollfd, 2> entries{pollfd{stopSignals.descriptor(), POLLIN, 0},
                                  pollfd{socket_.descriptor(), POLLIN, 0}};
    while (!stopSignals.Requested()) {
        // EINTR is expected when a signal interrupts the wait, and the loop condition then sees
        // the request; any other failure ends the process.
        if (::poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR) {
            platform::ExitOnFatalError(std::string("the readiness poll failed: ") +
                                       std::strerror(errno));
        }
        // Everything queued is answered before the server stops.
        while (ServeOne(0)) {
        }
    }
}

bool AccessServer::ServeOne(int timeoutMs) {
    // With timeout 0, as Run uses it, this only checks what is already queued.
    const auto readiness = socket_.Poll(timeoutMs);
    if (readiness == UdpSocket::Readiness::Failed) {
        platform::ExitOnFatalError(std::string("the socket readiness poll failed: ") +
                                   std::strerror(errno));
    }
    if (readiness == UdpSocket::Readiness::Idle) {
        return false;
    }
    std::array<std::uint8_t, UdpSocket::kMaxDatagram> buffer{};
    UdpSocket::Endpoint sender;
    const long received = socket_.Receive(buffer, sender);
    // Oversized datagrams are lost in the receive; there is nothing left to describe.
    if (received >= 0) {
        Handle(std::span(buffer).first(static_cast<std::size_t>(received)), sender);
    }
    // A failed receive still reports true, so Run's drain loop polls again instead of stopping.
    return true;
}

void AccessServer::Handle(std::span<const std::uint8_t> datagram,
                          const UdpSocket::Endpoint& sender) {
    // For an unknown sender client stays null and decoding uses a value-initialised key;
    // AccessRequest and KeepAlive are then logged as ignored=no-session.
    const auto found = sessions_.find(EndpointKey(sender));
    Session* client = found == sessions_.end() ? nullptr : &found->second;
    const session::PacketCodec codec(passwordKey_, client ? client->sessionKey : cipher::DesKey{});
    const auto packet = codec.ReadClientPacket(datagram);
    // A login's answer time, from the KeyReply's leaving to the AccessRequest's coming.
    if (packet && packet->type == PacketType::AccessRequest) {
        platform::BenchStamp::Mark("access-request-in", PeerText(sender).c_str());
    }
    std::string details = Describe("in", datagram, sender);
    std::optional<Answer> answer;
    // Malformed packets are checked before --silent, so silent mode still logs each decoded type
    // but sends nothing.
    if (!packet) {
        details += " malformed";
    } else if (options_.silent) {
        details += " ignored=silent";
    } else {
        switch (packet->type) {
            case PacketType::KeyRequest:
                answer = OnKeyRequest(*packet, sender, details);
                break;
            case PacketType::AccessRequest:
                if (!client) {
                    details += " ignored=no-session";
                    break;
                }
                details += LoginDetails(*packet);
                if (packet->direction) {
                    details += " direction=" + std::to_string(*packet->direction);
                }
                if (!IsAccountLogin(*packet)) {
                    details += " ignored=wrong-login";
                }
                break;
            case PacketType::KeepAlive:
                answer = OnKeepAlive(*packet, client, details);
                break;
            // The session is dropped whether or not this is a rejection, so later keep-alives from
            // this endpoint are ignored until a new KeyRequest.
            case PacketType::Logout:
                if (packet->rejection) {
                    details += " rejection";
                } else if (client) {
                    details += LoginDetails(*packet);
                }
                if (client) {
                    sessions_.erase(found);
                }
                break;
            default:
                details += " ignored=unexpected";
                break;
        }
    }
    // The reply leaves before the lines are written: a reader who sees the "in" line knows
    // the datagram has been dealt with completely.
    const bool sent = answer && socket_.SendTo(answer->datagram, sender);
    // packet is non-null here because answer is only set in the decoded branch; only replies that
    // actually left are stamped.
    if (sent && packet->type == PacketType::KeyRequest) {
        platform::BenchStamp::Mark("key-reply-out", PeerText(sender).c_str());
    }
    *log_ << details << '\n';
    if (answer) {
        *log_ << Describe("out", answer->datagram, sender) << answer->details
              << (sent ? "" : " send-failed") << '\n';
    }
    // Flushing after each datagram keeps the log current while the server blocks in poll.
    log_->flush();
}

std::optional<AccessServer::Answer> AccessServer::OnKeyRequest(const session::ClientPacket& packet,
                                                               const UdpSocket::Endpoint& sender,
                                                               std::string& details) {
    // A fresh key pair per login, so that no two sessions share a key.
    const session::KeyAgreement serverKeys;
    // operator[] creates or finds the entry, and it is overwritten either way, so a repeated
    // KeyRequest restarts that endpoint's reply count and message.
    Session& client = sessions_[EndpointKey(sender)];
    client = Session{session::FoldSessionKey(serverKeys.ComputeSecret(*packet.publicKey)), 0};
    session::LoginField echo = session::MakeLoginField(options_.login);
    if (options_.wrongEcho) {
        // Flipping the low bit of the first byte keeps the length but makes the echo differ from
        // the configured login.
        echo[0] ^= 1;
        details += " wrong-echo";
    }
    // The reply is encrypted with the session key just stored; the log shows the echo as sent,
    // corrupted or not.
    return Answer{session::PacketCodec(passwordKey_, client.sessionKey)
                      .KeyReply(serverKeys.PublicKey(), echo),
                  " login=" + Escaped(session::LoginFieldText(echo))};
}

std::optional<AccessServer::Answer> AccessServer::OnKeepAlive(const session::ClientPacket& packet,
                                                              Session* client,
                                                              std::string& details) {
    // The checks run in this order: session, login, --stop-after, --drop; the first that applies
    // ends with no reply and one ignored= reason.
    if (!client) {
        details += " ignored=no-session";
        return std::nullopt;
    }
    details += LoginDetails(packet);
    if (packet.sequence) {
        details += " seq=" + std::to_string(*packet.sequence);
    }
    if (!IsAccountLogin(packet)) {
        details += " ignored=wrong-login";
        return std::nullopt;
    }
    // The count spans all sessions: with --stop-after 3 the fourth keep-alive from any client goes
    // unanswered.
    if (options_.stopAfter && statsRepliesSent_ >= *options_.stopAfter) {
        details += " ignored=stopped";
        return std::nullopt;
    }
    // Draws 0 to 99 and drops when the draw is below dropPercent: with 30, draws 0 to 29 drop,
    // about 30 in 100.
    if (options_.dropPercent > 0 &&
        std::uniform_int_distribution<int>(0, kPercent - 1)(random_) < options_.dropPercent) {
        details += " ignored=dropped";
        return std::nullopt;
    }
    // The message decision and the payload are taken before the counts rise, so a session's first
    // reply sees repliesSent 0.
    const bool withMessage = CarriesMessage(*client);
    Answer answer{
        session::PacketCodec(passwordKey_, client->sessionKey).StatsReply(StatsPayloadFor(*client)),
        " balance=" + std::to_string(options_.balance) + " quota=" +
            std::to_string(options_.quota) + " classes=" + std::to_string(options_.classes.size()) +
            " message=" + (withMessage ? "yes" : "no")};
    // Counts rise once the reply is built, even if the later SendTo fails.
    ++client->repliesSent;
    ++statsRepliesSent_;
    return answer;
}

std::vector<std::uint8_t> AccessServer::StatsPayloadFor(const Session& client) const {
    StatsPayload payload;
    payload.Balance(options_.balance);
    payload.Counter(0, options_.quota);
    // Counters wrap rather than overflow when a huge start value is given.
    const std::uint64_t growth = client.repliesSent * kGrowthPerReply;
    for (const auto& trafficClass : options_.classes) {
        payload.Counter(
            trafficClass.classId,
            static_cast<std::int64_t>(static_cast<std::uint64_t>(trafficClass.bytes) + growth));
        payload.ClassName(trafficClass.classId, trafficClass.name);
    }
    if (CarriesMessage(client)) {
        // The message is stamped with the clock's current value, narrowed to 32 bits.
        payload.Message(static_cast<std::int32_t>(clock_()), *options_.message);
    }
    return payload.Finish();
}

bool AccessServer::CarriesMessage(const Session& client) const {
    // Without --message nothing carries one; with it, a session's first reply does, and every
    // reply does under --message-every-reply.
    return options_.message && (client.repliesSent == 0 || options_.messageEveryReply);
}

bool AccessServer::IsAccountLogin(const session::ClientPacket& packet) const {
    return packet.loginField && session::LoginEchoMatches(options_.login, *packet.loginField);
}

}  // namespace access_server
