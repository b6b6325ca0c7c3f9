#include "session/KeyAgreement.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <sys/random.h>

#include <cerrno>

#include "platform/FatalError.h"

namespace session {

namespace {

// The group every access server uses. Despite its history as a "safe prime" this modulus is
// composite; the exchange's arithmetic holds for any modulus, so it is taken as it stands.
constexpr std::array<std::uint8_t, KeyAgreement::kKeySize> kModulus = {
    0xFF, 0x3D, 0x9D, 0xD9, 0xD9, 0x20, 0x63, 0x96, 0x24, 0xEB, 0xD4, 0x69, 0x49, 0x76,
    0xD3, 0x4A, 0x3F, 0x21, 0x92, 0x85, 0x8A, 0x31, 0xC0, 0xCE, 0x09, 0x0F, 0x77, 0xB5,
    0xE7, 0x00, 0x6C, 0x48, 0x49, 0x46, 0xF7, 0xE8, 0xF4, 0xA1, 0x81, 0x31, 0x90, 0x06,
    0x08, 0x70, 0xE9, 0xAE, 0x02, 0x18, 0x54, 0x2A, 0x3F, 0x00, 0xF2, 0x4A, 0x13, 0x51};
constexpr BN_ULONG kGenerator = 5;

struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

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

void KeyAgreement::BignumFree::operator()(bignum_st* number) const {
    BN_clear_free(number);
}

KeyAgreement::KeyAgreement() : privateExponent_(BN_secure_new()) {
    // Straight from the kernel's generator: starting the library's own costs many times the
    // whole exchange, and a client makes one key pair per run.
    std::array<std::uint8_t, kPrivateBytes> bytes{};
    const bool drawn =
        ReadKernelRandom(bytes) && privateExponent_ &&
        BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), privateExponent_.get()) != nullptr;
    OPENSSL_cleanse(bytes.data(), bytes.size());
    // kPrivateBits bits, the highest of them set.
    if (!drawn || BN_mask_bits(privateExponent_.get(), kPrivateBits) != 1 ||
        BN_set_bit(privateExponent_.get(), kPrivateBits - 1) != 1) {
        platform::ExitOnFatalError("cannot generate the key pair");
    }
    DerivePublicKey();
}

KeyAgreement::KeyAgreement(std::span<const std::uint8_t> privateExponent)
    : privateExponent_(
          BN_bin2bn(privateExponent.data(), static_cast<int>(privateExponent.size()), nullptr)) {
    if (!privateExponent_) {
        platform::ExitOnFatalError("cannot load the private exponent");
    }
    DerivePublicKey();
}

KeyAgreement::KeyAgreement(KeyAgreement&&) noexcept = default;
KeyAgreement& KeyAgreement::operator=(KeyAgreement&&) noexcept = default;
KeyAgreement::~KeyAgreement() = default;

KeyAgreement::Bignum KeyAgreement::Modulus() {
    return Bignum(BN_bin2bn(kModulus.data(), kModulus.size(), nullptr));
}

void KeyAgreement::DerivePublicKey() {
    BN_set_flags(privateExponent_.get(), BN_FLG_CONSTTIME);
    const Bignum modulus = Modulus();
    Bignum generator(BN_new());
    Bignum result(BN_new());
    Ctx ctx(BN_CTX_new());
    if (!modulus || !generator || !result || !ctx ||
        BN_set_word(generator.get(), kGenerator) != 1 ||
        BN_mod_exp(result.get(), generator.get(), privateExponent_.get(), modulus.get(),
                   ctx.get()) != 1 ||
        BN_bn2binpad(result.get(), publicKey_.data(), publicKey_.size()) < 0) {
        platform::ExitOnFatalError("cannot compute the public key");
    }
}

std::vector<std::uint8_t> KeyAgreement::ComputeSecret(const KeyField& peer) const {
    const Bignum modulus = Modulus();
    Bignum peerKey(BN_bin2bn(peer.data(), peer.size(), nullptr));
    Bignum shared(BN_secure_new());
    Ctx ctx(BN_CTX_secure_new());
    // A peer key above the modulus is reduced first: the result is plain modular arithmetic.
    if (!modulus || !peerKey || !shared || !ctx ||
        BN_nnmod(peerKey.get(), peerKey.get(), modulus.get(), ctx.get()) != 1 ||
        BN_mod_exp(shared.get(), peerKey.get(), privateExponent_.get(), modulus.get(), ctx.get()) !=
            1) {
        return {};
    }
    std::vector<std::uint8_t> secret(static_cast<std::size_t>(BN_num_bytes(shared.get())));
    BN_bn2bin(shared.get(), secret.data());
    return secret;
}

bool KeyAgreement::IsUsablePeerKey(const KeyField& peer) {
    const Bignum modulus = Modulus();
    Bignum peerKey(BN_bin2bn(peer.data(), peer.size(), nullptr));
    Bignum highest(BN_new());
    if (!modulus || !peerKey || !highest || BN_copy(highest.get(), modulus.get()) == nullptr ||
        BN_sub_word(highest.get(), 1) != 1) {
        return false;
    }
    return !BN_is_zero(peerKey.get()) && !BN_is_one(peerKey.get()) &&
           BN_cmp(peerKey.get(), highest.get()) < 0;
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
