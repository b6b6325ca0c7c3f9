#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cipher/BlockCipher.h"

namespace session {

// The client's side of the fixed 448-bit Diffie-Hellman exchange. The group is fixed by the
// access servers in the field; it is used as given and never validated.
class KeyAgreement {
public:
    static constexpr std::size_t kKeySize = 56;
    static constexpr int kPrivateBits = 447;
    static constexpr std::size_t kPrivateBytes = (kPrivateBits + 7) / 8;
    using KeyField = std::array<std::uint8_t, kKeySize>;

    // A fresh key pair from the system's cryptographic generator.
    KeyAgreement();
    // A key pair with the given big-endian private exponent (tests, server emulator).
    explicit KeyAgreement(std::span<const std::uint8_t> privateExponent);

    KeyAgreement(KeyAgreement&&) noexcept;
    KeyAgreement& operator=(KeyAgreement&&) noexcept;
    ~KeyAgreement();

    // g^x mod p, big-endian, left-padded with zero bytes to the field.
    const KeyField& PublicKey() const { return publicKey_; }

    // Y^x mod p for the peer's key field as it comes (no range test), in minimal big-endian
    // form as the session key derivation expects: no leading zero bytes, empty for zero or
    // when the arithmetic fails.
    std::vector<std::uint8_t> ComputeSecret(const KeyField& peer) const;

    // Whether a peer's key is one of the group's ordinary elements: not 0, 1, p - 1 or p and
    // above, with which the shared secret would be a constant.
    static bool IsUsablePeerKey(const KeyField& peer);

private:
    void DerivePublicKey();

    // Big-endian; wiped when the pair goes.
    std::vector<std::uint8_t> privateExponent_;
    KeyField publicKey_{};
};

// SessionKey[i] = (S[i] + S[i + 8]) mod 256; bytes beyond the secret count as zero.
cipher::DesKey FoldSessionKey(std::span<const std::uint8_t> secret);

}  // namespace session
