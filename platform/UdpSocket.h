#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// An IPv4 UDP socket with the semantics the access protocol was designed on: a readiness
// poll, and a receive that fails for datagrams longer than kMaxDatagram.
class UdpSocket {
public:
    static constexpr std::size_t kMaxDatagram = 2048;
    // 127.0.0.1 in host byte order: where the client and the server emulator meet by default.
    static constexpr std::uint32_t kLoopback = 0x7F000001;

    // Address and port in host byte order.
    struct Endpoint {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };

    enum class Readiness { Idle, Readable, Failed };

    // Returns no socket when the system refuses to create one.
    static std::optional<UdpSocket> Open();

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    bool Bind(const Endpoint& local);
    std::optional<Endpoint> LocalEndpoint() const;

    // Sends one datagram; false when the system refused it.
    bool SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to);

    // Waits at most timeoutMs for a datagram (0: just looks).
    Readiness Poll(int timeoutMs = 0);

    // Receives one waiting datagram into buffer. Returns its length, or -1 when the receive
    // failed or the datagram did not fit into kMaxDatagram bytes (its bytes are then lost).
    long Receive(std::span<std::uint8_t, kMaxDatagram> buffer, Endpoint& sender);

    // For an event loop to watch for readable datagrams; the socket stays this object's.
    int descriptor() const { return fd_; }

    // Dotted IPv4 text in the classic inet_addr forms; anything else gives 255.255.255.255.
    static std::uint32_t AddressFromText(const std::string& text);
    static std::string AddressToText(std::uint32_t address);

private:
    explicit UdpSocket(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace platform
