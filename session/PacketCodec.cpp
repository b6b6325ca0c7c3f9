/*
 * Lays out, encrypts and parses the datagrams of the login protocol on both ends. Each builder
 * starts from NewPacket, which zero-fills the packet and puts the type code in its first byte. It
 * then writes the clear fields at fixed offsets and encrypts a whole number of 8-byte blocks in
 * place: single DES under the password key for the key-exchange fields, triple DES under the
 * password and session keys for the rest. The readers undo the same steps on copies, so before it
 * touches triple-DES fields a codec must hold the session key derived from the same exchange as
 * its peer.
 */
#include "session/PacketCodec.h"

#include <algorithm>
#include <cstdio>

#include "cipher/SecretMemory.h"
#include "session/ByteReader.h"
#include "session/ByteWriter.h"

namespace session {

using cipher::CipherMode;
using cipher::DesEcbCrypt;
using cipher::DesKey;
using cipher::kDesBlockSize;
using cipher::TripleDesEcbCrypt;

namespace {

// Every packet starts with its type as a 4-byte word, then a zero word; protected fields
// start right after, at kBodyOffset.
constexpr std::size_t kBodyOffset = 8;
// The direction follows the login field of an AccessRequest, and the sequence follows the login
// field of a KeepAlive; both lie at byte 24, but in different packets.
constexpr std::size_t kDirectionOffset = kBodyOffset + kLoginFieldSize;
constexpr std::size_t kSequenceOffset = kBodyOffset + kLoginFieldSize;
constexpr std::size_t kEchoOffset = kBodyOffset + KeyAgreement::kKeySize;
// Block counts for the DES calls, which work only on whole 8-byte blocks.
constexpr int kKeyBlocks = KeyAgreement::kKeySize / kDesBlockSize;
constexpr int kLoginBlocks = kLoginFieldSize / kDesBlockSize;
// A KeepAlive encrypts everything after its header: (32 - 8) / 8 = 3 blocks, holding the 16-byte
// login and the 8-byte sequence.
constexpr int kKeepAliveBlocks = (kKeepAliveSize - kBodyOffset) / kDesBlockSize;

// The type goes in as a little-endian word, so its code lands in byte 0, where PacketTypeName and
// ReadClientPacket look for it, and bytes 1 to 7 stay zero.
std::vector<std::uint8_t> NewPacket(PacketType type, std::size_t size) {
    std::vector<std::uint8_t> packet(size, 0);
    ByteWriter(packet).PutLe<std::uint32_t>(0, static_cast<std::uint32_t>(type));
    return packet;
}

std::span<std::uint8_t> Body(std::vector<std::uint8_t>& packet) {
    return std::span(packet).subspan(kBodyOffset);
}

// Rounds down: a 20-byte payload gives 2 blocks, which leaves its last 4 bytes outside the cipher.
int WholeBlocks(std::size_t bytes) {
    return static_cast<int>(bytes / kDesBlockSize);
}

}  // namespace

std::string PacketTypeName(std::span<const std::uint8_t> datagram) {
    if (datagram.empty()) {
        return "Empty";
    }
    switch (static_cast<PacketType>(datagram[0])) {
        case PacketType::KeyRequest:
            return "KeyRequest";
        case PacketType::AccessRequest:
            return "AccessRequest";
        case PacketType::KeyReply:
            return "KeyReply";
        case PacketType::KeepAlive:
            return "KeepAlive";
        case PacketType::StatsReply:
            return "StatsReply";
        case PacketType::Logout:
            return "Logout";
    }
    // Codes outside the enum are shown in hex; a first byte of 0x7F, for example, becomes
    // Unknown(0x7F), which fits the 16-byte buffer with its NUL.
    char name[16];
    std::snprintf(name, sizeof name, "Unknown(0x%02X)", datagram[0]);
    return name;
}

LoginField MakeLoginField(std::string_view login) {
    LoginField field{};
    // find yields npos when the text has no NUL, so the copy takes the shortest of: the text
    // before a NUL, the whole text, and 16 bytes. For example, alice gives 5 bytes and 11 zeros,
    // while a 20-character login gives its first 16 bytes with no terminator.
    const std::size_t length = std::min({login.find('\0'), login.size(), field.size()});
    std::copy_n(login.begin(), length, field.begin());
    return field;
}

std::string_view LoginFieldText(const LoginField& field) {
    // A field without a NUL yields all 16 bytes.
    const auto end = std::find(field.begin(), field.end(), 0);
    return {reinterpret_cast<const char*>(field.data()),
            static_cast<std::size_t>(end - field.begin())};
}

DesKey MakePasswordKey(std::string_view password) {
    DesKey key{};
    // Cut the same way as a login field, at a NUL or after 8 bytes; a shorter password leaves
    // zeros in the rest of the key.
    const std::size_t length = std::min({password.find('\0'), password.size(), kPasswordKeyLength});
    std::copy_n(password.begin(), length, key.begin());
    return key;
}

bool LoginEchoMatches(std::string_view login, const LoginField& echo) {
    const LoginField expected = MakeLoginField(login);
    // Stops after the expected field's first NUL, so bytes after it in the echo are never
    // compared; with no NUL, all 16 bytes must match.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != echo[i]) {
            return false;
        }
        if (expected[i] == 0) {
            return true;
        }
    }
    return true;
}

// Copies are allowed, so each copy holds its own keys and wipes them when it is destroyed.
PacketCodec::~PacketCodec() {
    cipher::SecretMemory::Wipe(passwordKey_);
    cipher::SecretMemory::Wipe(sessionKey_);
}

std::vector<std::uint8_t> PacketCodec::KeyRequest(const KeyAgreement::KeyField& publicKey) const {
    auto packet = NewPacket(PacketType::KeyRequest, kKeyRequestSize);
    ByteWriter(packet).PutBytes(kBodyOffset, publicKey);
    // Only the password key is used, because no session key exists before the exchange this packet
    // starts.
    DesEcbCrypt(Body(packet), kKeyBlocks, passwordKey_, CipherMode::Encrypt);
    return packet;
}

std::vector<std::uint8_t> PacketCodec::AccessRequest(std::string_view login, std::int32_t direction,
                                                     AccessRequestForm form) const {
    const bool withDirection = form == AccessRequestForm::WithDirection;
    auto packet = NewPacket(PacketType::AccessRequest,
                            withDirection ? kAccessRequestSize : kLegacyAccessRequestSize);
    ByteWriter writer(packet);
    writer.PutBytes(kBodyOffset, MakeLoginField(login));
    if (withDirection) {
        // Only the two blocks of the login field are encrypted below, so the direction travels in
        // the clear, and ReadClientPacket reads it from the datagram itself.
        writer.PutLe<std::int64_t>(kDirectionOffset, direction);
    }
    TripleDesEcbCrypt(Body(packet), kLoginBlocks, passwordKey_, sessionKey_, CipherMode::Encrypt);
    return packet;
}

std::vector<std::uint8_t> PacketCodec::KeepAlive(std::string_view login,
                                                 std::uint64_t sequence) const {
    auto packet = NewPacket(PacketType::KeepAlive, kKeepAliveSize);
    ByteWriter writer(packet);
    writer.PutBytes(kBodyOffset, MakeLoginField(login));
    writer.PutLe<std::uint64_t>(kSequenceOffset, sequence);
    TripleDesEcbCrypt(Body(packet), kKeepAliveBlocks, passwordKey_, sessionKey_,
                      CipherMode::Encrypt);
    return packet;
}

std::vector<std::uint8_t> PacketCodec::Logout(std::string_view login) const {
    auto packet = NewPacket(PacketType::Logout, kLogoutSize);
    ByteWriter(packet).PutBytes(kBodyOffset, MakeLoginField(login));
    TripleDesEcbCrypt(Body(packet), kLoginBlocks, passwordKey_, sessionKey_, CipherMode::Encrypt);
    return packet;
}

// Carries only the type code, with every other byte zero, and needs no key; ReadClientPacket
// recognizes it by those zeros.
std::vector<std::uint8_t> PacketCodec::RejectionLogout() {
    return NewPacket(PacketType::Logout, kLogoutSize);
}

std::vector<std::uint8_t> PacketCodec::KeyReply(const KeyAgreement::KeyField& serverKey,
                                                const LoginField& echo) const {
    auto packet = NewPacket(PacketType::KeyReply, kKeyReplySize);
    ByteWriter writer(packet);
    writer.PutBytes(kBodyOffset, serverKey);
    writer.PutBytes(kEchoOffset, echo);
    // The server key is encrypted with the password alone, because the client needs it to derive
    // the session key. The echo after it uses triple DES with the session key, so sessionKey_ must
    // already be the one derived from this exchange.
    DesEcbCrypt(Body(packet), kKeyBlocks, passwordKey_, CipherMode::Encrypt);
    TripleDesEcbCrypt(std::span(packet).subspan(kEchoOffset), kLoginBlocks, passwordKey_,
                      sessionKey_, CipherMode::Encrypt);
    return packet;
}

std::vector<std::uint8_t> PacketCodec::StatsReply(std::span<const std::uint8_t> payload) const {
    // The 32-byte header carries only the type code; the payload follows it.
    auto packet = NewPacket(PacketType::StatsReply, kStatsHeaderSize + payload.size());
    ByteWriter(packet).PutBytes(kStatsHeaderSize, payload);
    // Only whole blocks are encrypted, so the tail of a payload that is not a multiple of 8 stays
    // clear, as StatsPayload expects on reading.
    TripleDesEcbCrypt(std::span(packet).subspan(kStatsHeaderSize), WholeBlocks(payload.size()),
                      passwordKey_, sessionKey_, CipherMode::Encrypt);
    return packet;
}

KeyAgreement::KeyField PacketCodec::KeyReplyServerKey(
    std::span<const std::uint8_t, kKeyReplySize> reply) const {
    KeyAgreement::KeyField key{};
    std::copy_n(reply.begin() + kBodyOffset, key.size(), key.begin());
    // Decrypted with the password key alone; a wrong password raises no error here and only yields
    // other bytes.
    DesEcbCrypt(key, kKeyBlocks, passwordKey_, CipherMode::Decrypt);
    return key;
}

LoginField PacketCodec::KeyReplyEcho(std::span<const std::uint8_t, kKeyReplySize> reply) const {
    LoginField echo{};
    std::copy_n(reply.begin() + kEchoOffset, echo.size(), echo.begin());
    // Needs the session key derived from the key just read; under any other key the echo decrypts
    // to other bytes and fails LoginEchoMatches.
    TripleDesEcbCrypt(echo, kLoginBlocks, passwordKey_, sessionKey_, CipherMode::Decrypt);
    return echo;
}

std::vector<std::uint8_t> PacketCodec::StatsPayload(std::span<const std::uint8_t> datagram) const {
    // A datagram of exactly the header size carries no payload, so it gives an empty result, as a
    // shorter one does.
    if (datagram.size() <= kStatsHeaderSize) {
        return {};
    }
    std::vector<std::uint8_t> payload(datagram.begin() + kStatsHeaderSize, datagram.end());
    TripleDesEcbCrypt(payload, WholeBlocks(payload.size()), passwordKey_, sessionKey_,
                      CipherMode::Decrypt);
    return payload;
}

std::optional<ClientPacket> PacketCodec::ReadClientPacket(
    std::span<const std::uint8_t> datagram) const {
    // The type is taken from byte 0 before any length check, so a datagram of any length gets at
    // least its type and length filled in.
    if (datagram.empty()) {
        return std::nullopt;
    }
    ClientPacket packet;
    packet.type = static_cast<PacketType>(datagram[0]);
    packet.length = datagram.size();
    ByteReader reader(datagram);
    // The protected part of a client packet, decrypted as one piece.
    const auto decrypted = [&](std::size_t bytes,
                               bool triple) -> std::optional<std::vector<std::uint8_t>> {
        // Reads from the datagram at the body offset and returns nothing when the datagram ends
        // before the requested number of bytes, which makes the whole packet unreadable.
        const auto field = reader.Bytes(kBodyOffset, bytes);
        if (!field) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> clear(field->begin(), field->end());
        if (triple) {
            TripleDesEcbCrypt(clear, WholeBlocks(bytes), passwordKey_, sessionKey_,
                              CipherMode::Decrypt);
        } else {
            DesEcbCrypt(clear, WholeBlocks(bytes), passwordKey_, CipherMode::Decrypt);
        }
        return clear;
    };
    // Callers pass a decrypted field of at least 16 bytes.
    const auto login = [](const std::vector<std::uint8_t>& clear) {
        LoginField field{};
        std::copy_n(clear.begin(), field.size(), field.begin());
        return field;
    };
    switch (packet.type) {
        case PacketType::KeyRequest: {
            const auto clear = decrypted(KeyAgreement::kKeySize, false);
            if (!clear) {
                return std::nullopt;
            }
            packet.publicKey.emplace();
            std::copy(clear->begin(), clear->end(), packet.publicKey->begin());
            return packet;
        }
        case PacketType::AccessRequest: {
            const auto clear = decrypted(kLoginFieldSize, true);
            if (!clear) {
                return std::nullopt;
            }
            packet.loginField = login(*clear);
            // Read from the datagram rather than from the decrypted copy, because the direction is
            // not encrypted.
            packet.direction = reader.Le<std::int64_t>(kDirectionOffset);
            return packet;
        }
        case PacketType::KeepAlive: {
            const auto clear = decrypted(kKeepAliveSize - kBodyOffset, true);
            if (!clear) {
                return std::nullopt;
            }
            packet.loginField = login(*clear);
            // The sequence is the third decrypted block, right after the 16 login bytes.
            packet.sequence = ByteReader(*clear).Le<std::uint64_t>(kLoginFieldSize);
            return packet;
        }
        case PacketType::Logout: {
            const auto field = reader.Bytes(kBodyOffset, kLoginFieldSize);
            if (!field) {
                return std::nullopt;
            }
            // A rejection is a Logout whose bytes after the type code are all zero, however long
            // the datagram is; only when it is not a rejection is a login decrypted.
            packet.rejection = std::all_of(datagram.begin() + 1, datagram.end(),
                                           [](std::uint8_t byte) { return byte == 0; });
            if (!packet.rejection) {
                // The length was already checked by the read above, so decrypted cannot come back
                // empty here.
                packet.loginField = login(*decrypted(kLoginFieldSize, true));
            }
            return packet;
        }
        default:
            // Other types, server packets included, are returned with only their type and length
            // filled in.
            return packet;
    }
}

}  // namespace session
