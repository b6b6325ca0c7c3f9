#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cipher/BlockCipher.h"
#include "platform/Clock.h"
#include "platform/StopSignalSet.h"
#include "platform/UdpSocket.h"
#include "session/PacketCodec.h"
#include "tools/access-server/ServerOptions.h"

namespace access_server {

// Serves the one account of its options over UDP: answers key requests and keep-alives as
// the operator's server does, with switches to misbehave, and writes one line per datagram
// received or sent to the log. Keys and passwords never reach the log.
class AccessServer {
public:
    // How much each class counter grows per reply after the first one of a session.
    static constexpr std::int64_t kGrowthPerReply = 64 * 1024;

    // Binds the listening socket; nothing when the endpoint cannot be bound.
    static std::optional<AccessServer> Open(ServerOptions options, std::ostream& log,
                                            platform::Clock clock);

    platform::UdpSocket::Endpoint LocalEndpoint() const;

    // Serves until a stop signal comes.
    void Run(platform::StopSignalSet& stopSignals);
    // Handles the next datagram if one arrives within timeoutMs; false when none came.
    bool ServeOne(int timeoutMs);

private:
    // One client's login, keyed by the endpoint it sends from.
    struct Session {
        cipher::DesKey sessionKey{};
        std::uint64_t repliesSent = 0;
    };

    struct Answer {
        std::vector<std::uint8_t> datagram;
        std::string details;
    };

    AccessServer(ServerOptions options, std::ostream& log, platform::Clock clock,
                 platform::UdpSocket socket);

    void Handle(std::span<const std::uint8_t> datagram,
                const platform::UdpSocket::Endpoint& sender);
    // Each handler appends what it decoded and decided to details, and returns its reply.
    std::optional<Answer> OnKeyRequest(const session::ClientPacket& packet,
                                       const platform::UdpSocket::Endpoint& sender,
                                       std::string& details);
    std::optional<Answer> OnKeepAlive(const session::ClientPacket& packet, Session* client,
                                      std::string& details);
    std::vector<std::uint8_t> StatsPayloadFor(const Session& client) const;
    // Whether the login of a client packet names the account.
    // Whether the next reply to client carries the operator's message.
    bool CarriesMessage(const Session& client) const;
    bool IsAccountLogin(const session::ClientPacket& packet) const;

    ServerOptions options_;
    cipher::DesKey passwordKey_;
    std::ostream* log_;
    platform::Clock clock_;
    platform::UdpSocket socket_;
    std::map<std::uint64_t, Session> sessions_;
    std::uint64_t statsRepliesSent_ = 0;
    std::mt19937 random_;
};

}  // namespace access_server
