/*
 * Wraps one IPv4 datagram socket descriptor that the object owns alone. Open creates it, a move
 * hands it over and leaves the source at -1, and the destructor closes it. Endpoints stay in host
 * byte order outside this file, and ToSockaddr and FromSockaddr convert them at each system call.
 * A caller binds, sends with SendTo, and drains arrivals with Poll followed by Receive, which
 * never blocks on its own.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

sockaddr_in ToSockaddr(const UdpSocket::Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Both fields go to network order: port 5000 (0x1388) is stored as the bytes 0x13, 0x88.
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

UdpSocket::Endpoint FromSockaddr(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

std::optional<UdpSocket> UdpSocket::Open() {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs this process runs.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    return UdpSocket(fd);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        // The socket held before the assignment is closed here, or it would stay open with nothing
        // left to close it.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool UdpSocket::Bind(const Endpoint& local) {
    const sockaddr_in address = ToSockaddr(local);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::optional<UdpSocket::Endpoint> UdpSocket::LocalEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return FromSockaddr(address);
}

bool UdpSocket::SendTo(std::span<const std::uint8_t> datagram, const Endpoint& to) {
    const sockaddr_in address = ToSockaddr(to);
    const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A send that took fewer bytes than the datagram counts as a failure.
    return sent == static_cast<ssize_t>(datagram.size());
}

UdpSocket::Readiness UdpSocket::Poll(int timeoutMs) {
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0) {
        // A signal arriving during the poll is not a failure of the socket.
        return errno == EINTR ? Readiness::Idle : Readiness::Failed;
    }
    if (ready == 0) {
        return Readiness::Idle;
    }
    // POLLERR without POLLIN still has a pending error for the receive to collect.
    return Readiness::Readable;
}

long UdpSocket::Receive(std::span<std::uint8_t, kMaxDatagram> buffer, Endpoint& sender) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // MSG_TRUNC makes the call report the datagram's real length, so an oversized one
    // is recognised instead of being silently cut.
    const ssize_t received = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&address), &length);
    // With MSG_TRUNC a 3000-byte datagram returns 3000 although only 2048 bytes were stored, so
    // any length above the buffer means truncation.
    if (received < 0 || static_cast<std::size_t>(received) > buffer.size()) {
        return -1;
    }
    sender = FromSockaddr(address);
    return static_cast<long>(received);
}

std::uint32_t UdpSocket::AddressFromText(const std::string& text) {
    // inet_addr gives INADDR_NONE for text it cannot read, and that value is all ones in either
    // byte order.
    return ntohl(::inet_addr(text.c_str()));
}

std::string UdpSocket::AddressToText(std::uint32_t address) {
    in_addr raw{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

}  // namespace platform
