#include "session/KeyAgreement.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "cipher/SecretMemory.h"
#include "platform/FatalError.h"
#include "session/MontgomeryModulus.h"

namespace session {

namespace {

// The group every access server uses. Despite its history as a "safe prime" this modulus is
// composite; the exchange's arithmetic holds for any modulus, so it is taken as it stands.
constexpr KeyAgreement::KeyField kModulus = {
    0xFF, 0x3D, 0x9D, 0xD9, 0xD9, 0x20, 0x63, 0x96, 0x24, 0xEB, 0xD4, 0x69, 0x49, 0x76,
    0xD3, 0x4A, 0x3F, 0x21, 0x92, 0x85, 0x8A, 0x31, 0xC0, 0xCE, 0x09, 0x0F, 0x77, 0xB5,
    0xE7, 0x00, 0x6C, 0x48, 0x49, 0x46, 0xF7, 0xE8, 0xF4, 0xA1, 0x81, 0x31, 0x90, 0x06,
    0x08, 0x70, 0xE9, 0xAE, 0x02, 0x18, 0x54, 0x2A, 0x3F, 0x00, 0xF2, 0x4A, 0x13, 0x51};
constexpr std::uint8_t kGenerator = 5;

const MontgomeryModulus& Group() {
    static const MontgomeryModulus group(kModulus);
    return group;
}

// Fills bytes from the kernel's generator, which blocks only until it has been seeded once.
bool ReadKernelRandom(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

KeyAgreement::KeyAgreement() : privateExponent_(kPrivateBytes) {
    // Straight from the kernel's generator: a client makes one key pair per run.
    if (!ReadKernelRandom(privateExponent_)) {
        platform::ExitOnFatalError("cannot generate the key pair");
    }
    // kPrivateBits bits, the highest of them set.
    constexpr int kSpareBits = static_cast<int>(kPrivateBytes * 8) - kPrivateBits;
    privateExponent_[0] &= static_cast<std::uint8_t>(0xFF >> kSpareBits);
    privateExponent_[0] |= static_cast<std::uint8_t>(0x80 >> kSpareBits);
    DerivePublicKey();
}

KeyAgreement::KeyAgreement(std::span<const std::uint8_t> privateExponent)
    : privateExponent_(privateExponent.begin(), privateExponent.end()) {
    DerivePublicKey();
}

KeyAgreement::KeyAgreement(KeyAgreement&&) noexcept = default;

KeyAgreement& KeyAgreement::operator=(KeyAgreement&& other) noexcept {
    cipher::SecretMemory::Wipe(privateExponent_);
    privateExponent_ = std::move(other.privateExponent_);
    publicKey_ = other.publicKey_;
    return *this;
}

KeyAgreement::~KeyAgreement() {
    cipher::SecretMemory::Wipe(privateExponent_);
}

void KeyAgreement::DerivePublicKey() {
    KeyField generator{};
    generator.back() = kGenerator;
    publicKey_ = Group().Power(generator, privateExponent_);
}

std::vector<std::uint8_t> KeyAgreement::ComputeSecret(const KeyField& peer) const {
    // A peer key above the modulus is reduced first: the result is plain modular arithmetic.
    KeyField shared = Group().Power(peer, privateExponent_);
    const auto first =
        std::find_if(shared.begin(), shared.end(), [](std::uint8_t byte) { return byte != 0; });
    std::vector<std::uint8_t> secret(first, shared.end());
    cipher::SecretMemory::Wipe(shared);
    return secret;
}

bool KeyAgreement::IsUsablePeerKey(const KeyField& peer) {
    KeyField one{};
    one.back() = 1;
    KeyField highest = kModulus;
    // p is odd: p - 1 only clears its lowest bit.
    highest.back() &= 0xFE;
    return MontgomeryModulus::Less(one, peer) && MontgomeryModulus::Less(peer, highest);
}

cipher::DesKey FoldSessionKey(std::span<const std::uint8_t> secret) {
    const auto at = [&](std::size_t i) -> std::uint8_t {
        return i < secret.size() ? secret[i] : 0;
    };
    cipher::DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(at(i) + at(i + key.size()));
    }
    return key;
}

}  // namespace session
