// The session state machine fed any sequence of datagrams from its server, clock steps,
// connects and disconnects. Whatever arrives, it stays in a state it knows, holds access only
// in the states of a granted connection and with fewer than three missed replies, keeps its
// traffic list bounded and reads nothing beyond what arrived (the sanitizers watch that).
//
// Input: a sequence of operations, each a byte (its value modulo the count) and its operands:
// connect; a datagram from the server (a length byte, then the bytes); the clock moves on (a
// byte of seconds); a step; a disconnect.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/UdpSocket.h"
#include "session/SessionClient.h"

namespace {

enum Operation : std::uint8_t { kConnect, kDatagram, kClock, kStep, kDisconnect, kOperations };

// The private exponent of the recorded exchange, so that its key reply (a seed) is accepted.
constexpr std::array<std::uint8_t, 56> kExponent = {
    0x76, 0xad, 0x40, 0xed, 0xd3, 0xaf, 0x01, 0x21, 0xfb, 0x1e, 0x23, 0x29, 0x60, 0x73,
    0x1e, 0x2c, 0x59, 0x81, 0x52, 0x51, 0x6f, 0xe8, 0x2d, 0x51, 0xa7, 0x81, 0x3a, 0x4b,
    0x28, 0x9f, 0x58, 0xa0, 0xfc, 0x5e, 0x7e, 0x0a, 0xd6, 0x5a, 0x2b, 0xf6, 0x35, 0xa6,
    0x50, 0x9b, 0x23, 0x0a, 0xdd, 0xa0, 0xee, 0x04, 0xb1, 0xe9, 0x2f, 0x57, 0xa4, 0xa3};

std::int64_t now = 0;

struct Loopback {
    platform::UdpSocket server = *platform::UdpSocket::Open();
    session::SessionClient client{[] { return now; }, session::AccessRequestForm::WithDirection,
                                  session::KeyAgreement(kExponent)};
    std::optional<platform::UdpSocket::Endpoint> clientEndpoint;
    std::uint16_t port = 0;

    Loopback() {
        if (!server.Bind({platform::UdpSocket::kLoopback, 0})) {
            __builtin_trap();
        }
        port = server.LocalEndpoint()->port;
    }

    // Whatever the client sent is taken off the server's socket; its sender is where the
    // server's datagrams go.
    void Drain() {
        std::array<std::uint8_t, platform::UdpSocket::kMaxDatagram> buffer{};
        platform::UdpSocket::Endpoint sender{};
        while (server.Poll(0) == platform::UdpSocket::Readiness::Readable) {
            if (server.Receive(buffer, sender) >= 0) {
                clientEndpoint = sender;
            }
        }
    }
};

bool Granted(session::SessionState state) {
    return state == session::SessionState::KeepAliveDue ||
           state == session::SessionState::WaitStats ||
           state == session::SessionState::WaitInterval;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Loopback loopback;
    session::SessionClient& client = loopback.client;
    client.Disconnect();
    while (client.state() != session::SessionState::Idle) {
        now += session::SessionClient::kKeepAliveInterval;
        client.Step();
    }
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        switch (next() % kOperations) {
            case kConnect:
                client.Connect({.login = "alice",
                                .password = "secret",
                                .serverAddress = "127.0.0.1",
                                .port = loopback.port,
                                .direction = 0});
                break;
            case kDatagram: {
                const std::size_t length = std::min<std::size_t>(next(), size - at);
                if (loopback.clientEndpoint) {
                    loopback.server.SendTo(std::span(data + at, length), *loopback.clientEndpoint);
                }
                at += length;
                break;
            }
            case kClock:
                now += next();
                break;
            case kStep:
                client.Step();
                break;
            case kDisconnect:
                client.Disconnect();
                break;
            default:
                break;
        }
        loopback.Drain();
        if (static_cast<int>(client.state()) >
                static_cast<int>(session::SessionState::WaitInterval) ||
            (client.accessGranted() != 0 && !Granted(client.state())) ||
            client.accessGranted() > 1 ||
            client.missedReplies() > session::SessionClient::kMaxMissedReplies ||
            (client.accessGranted() != 0 &&
             client.missedReplies() >= session::SessionClient::kMaxMissedReplies) ||
            client.records().size() > session::SessionClient::kMaxRecords) {
            __builtin_trap();
        }
    }
    return 0;
}
