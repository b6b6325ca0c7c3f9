#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/BlockCipher.h"
#include "platform/UdpSocket.h"
#include "session/KeyAgreement.h"

namespace session {

// Packet type codes: the first byte of every datagram.
enum class PacketType : std::uint8_t {
    KeyRequest = 0x10,
    AccessRequest = 0x20,
    KeyReply = 0x30,
    KeepAlive = 0x40,
    StatsReply = 0x50,
    Logout = 0x60,
};

inline constexpr std::size_t kKeyRequestSize = 64;
inline constexpr std::size_t kKeyReplySize = 80;
inline constexpr std::size_t kAccessRequestSize = 32;
inline constexpr std::size_t kLegacyAccessRequestSize = 24;
inline constexpr std::size_t kKeepAliveSize = 32;
inline constexpr std::size_t kStatsHeaderSize = 32;
inline constexpr std::size_t kLogoutSize = 24;
inline constexpr std::size_t kMaxDatagramSize = platform::UdpSocket::kMaxDatagram;
inline constexpr std::size_t kLoginFieldSize = 16;
inline constexpr std::size_t kPasswordKeyLength = 8;

// The packet's name by its first byte, as logs and traces show it.
std::string PacketTypeName(std::span<const std::uint8_t> datagram);

// The legacy edition's access request ends after the login field: no direction.
enum class AccessRequestForm { WithDirection, WithoutDirection };

// The 16-byte login field: the login, then a NUL when shorter than 16 characters.
using LoginField = std::array<std::uint8_t, kLoginFieldSize>;

LoginField MakeLoginField(std::string_view login);
// The login text of a field: up to its first NUL, at most 16 bytes.
std::string_view LoginFieldText(const LoginField& field);

// The first 8 bytes of the password, zero-filled.
cipher::DesKey MakePasswordKey(std::string_view password);

// True when the echo names the login: equal up to and including the login's NUL, or over all
// 16 bytes for a 16-character login.
bool LoginEchoMatches(std::string_view login, const LoginField& echo);

// What a client packet carries, as the server reads it.
struct ClientPacket {
    PacketType type{};
    std::size_t length = 0;
    std::optional<KeyAgreement::KeyField> publicKey;  // KeyRequest
    std::optional<LoginField> loginField;             // AccessRequest, KeepAlive, Logout
    std::optional<std::int64_t> direction;            // AccessRequest of 32 bytes
    std::optional<std::uint64_t> sequence;            // KeepAlive
    bool rejection = false;                           // the all-zero Logout
};

// Builds and reads the six packets under one login's keys: the password key, and the session
// key once the key exchange has made one.
class PacketCodec {
public:
    explicit PacketCodec(const cipher::DesKey& passwordKey, const cipher::DesKey& sessionKey = {})
        : passwordKey_(passwordKey), sessionKey_(sessionKey) {}
    // The keys are the password and the session's secret.
    ~PacketCodec();
    PacketCodec(const PacketCodec&) = default;
    PacketCodec& operator=(const PacketCodec&) = default;

    // Client to server.
    std::vector<std::uint8_t> KeyRequest(const KeyAgreement::KeyField& publicKey) const;
    std::vector<std::uint8_t> AccessRequest(std::string_view login, std::int32_t direction,
                                            AccessRequestForm form) const;
    std::vector<std::uint8_t> KeepAlive(std::string_view login, std::uint64_t sequence) const;
    std::vector<std::uint8_t> Logout(std::string_view login) const;
    static std::vector<std::uint8_t> RejectionLogout();

    // Server to client.
    std::vector<std::uint8_t> KeyReply(const KeyAgreement::KeyField& serverKey,
                                       const LoginField& echo) const;
    std::vector<std::uint8_t> StatsReply(std::span<const std::uint8_t> payload) const;

    // Reading server packets on the client. The KeyReply image is always kKeyReplySize bytes.
    KeyAgreement::KeyField KeyReplyServerKey(
        std::span<const std::uint8_t, kKeyReplySize> reply) const;
    LoginField KeyReplyEcho(std::span<const std::uint8_t, kKeyReplySize> reply) const;
    // The payload after the header, its whole blocks decrypted and its tail as received;
    // empty for a datagram of kStatsHeaderSize bytes or fewer.
    std::vector<std::uint8_t> StatsPayload(std::span<const std::uint8_t> datagram) const;

    // Reading client packets on the server; nothing for a datagram too short for its type.
    std::optional<ClientPacket> ReadClientPacket(std::span<const std::uint8_t> datagram) const;

private:
    cipher::DesKey passwordKey_;
    cipher::DesKey sessionKey_;
};

}  // namespace session
