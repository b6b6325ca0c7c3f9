#pragma once

#include <arpa/inet.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UdpSocket.h"

// Values on the command lines of the project's tools, read strictly: a tool that guesses at
// what was meant sets up a test or a demo other than the one asked for.
namespace tools {

// A whole decimal number of type T and nothing else: no sign for unsigned types, no spaces.
template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Dotted-quad IPv4 and a port: no host names, nothing a resolver would guess at.
inline std::optional<platform::UdpSocket::Endpoint> ParseEndpoint(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string host(text.substr(0, colon));
    in_addr address{};
    const auto port = ParseInteger<std::uint16_t>(text.substr(colon + 1));
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1 || !port) {
        return std::nullopt;
    }
    return platform::UdpSocket::Endpoint{ntohl(address.s_addr), *port};
}

}  // namespace tools
