#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/UdpSocket.h"
#include "session/SessionClient.h"

namespace access_server {

// The emulator's command line. Parsing never exits: it says what to do and, for a bad command
// line, why.
class ServerOptions {
public:
    enum class Outcome { Run, Help, Version, Invalid };

    struct TrafficClass {
        std::uint64_t classId = 0;
        std::string name;  // bytes as given, in whatever code page the client shows
        std::int64_t bytes = 0;
        bool operator==(const TrafficClass&) const = default;
    };

    // Reads the arguments that follow the program name.
    static ServerOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();

    Outcome outcome = Outcome::Run;
    std::string error;  // for Outcome::Invalid

    std::string login;
    std::string password;
    // Where a client looks unless told otherwise.
    platform::UdpSocket::Endpoint listen{platform::UdpSocket::kLoopback,
                                         session::SessionClient::kDefaultPort};
    std::int32_t balance = 0;
    std::int64_t quota = 0;
    std::vector<TrafficClass> classes;
    std::optional<std::string> message;
    // The message goes with every reply, not only with the first of a session.
    bool messageEveryReply = false;
    bool silent = false;
    std::optional<std::uint64_t> stopAfter;
    int dropPercent = 0;
    bool wrongEcho = false;
};

}  // namespace access_server
