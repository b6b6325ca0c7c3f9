/*
 * Checks MontgomeryModulus::Power against OpenSSL's BN_mod_exp over 200 seeded rounds. Each round
 * builds a modulus, a base and an exponent as big-endian byte strings and compares the two results
 * byte for byte. Reference owns each BIGNUM and the BN_CTX through unique_ptr, so they are freed
 * on every path.
 */
#include "session/MontgomeryModulus.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using session::MontgomeryModulus;
using Number = MontgomeryModulus::Number;

struct BnFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// BN_bin2bn reads the bytes as a big-endian unsigned number and, given nullptr, allocates the
// BIGNUM that the Bn then owns.
Bn FromBytes(const std::uint8_t* bytes, std::size_t size) {
    return Bn(BN_bin2bn(bytes, static_cast<int>(size), nullptr));
}

// What libcrypto, the reference, makes of base^exponent mod modulus.
Number Reference(const Number& modulus, const Number& base,
                 const std::vector<std::uint8_t>& exponent) {
    const Bn m = FromBytes(modulus.data(), modulus.size());
    const Bn b = FromBytes(base.data(), base.size());
    const Bn e = FromBytes(exponent.data(), exponent.size());
    const Bn result(BN_new());
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), &BN_CTX_free);
    Number bytes{};
    EXPECT_EQ(BN_mod_exp(result.get(), b.get(), e.get(), m.get(), context.get()), 1);
    // BN_bn2binpad left-pads the result with zeros to the full Number width, so it compares equal
    // to Power's fixed-size output; it returns -1 only when the result does not fit.
    EXPECT_GE(BN_bn2binpad(result.get(), bytes.data(), static_cast<int>(bytes.size())), 0);
    return bytes;
}

// Odd moduli with their top bit set, as the key agreement's: random ones, and the smallest and
// largest such; bases of every size, at and above the modulus among them; exponents of every
// length, zero and all ones among them.
TEST(MontgomeryModulusTest, PowersAgreeWithTheReference) {
    // A fixed seed draws the same values on every run, so a failing round number can be repeated.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto randomNumber = [&] {
        Number number{};
        for (std::uint8_t& b : number) {
            b = static_cast<std::uint8_t>(byte(random));
        }
        return number;
    };
    for (int round = 0; round < 200; ++round) {
        Number modulus = randomNumber();
        // Round 0 clears the modulus and round 1 fills it with ones, so once the top and bottom
        // bits are forced they give the smallest and the largest allowed modulus.
        if (round == 0) {
            modulus.fill(0);
        } else if (round == 1) {
            modulus.fill(0xFF);
        }
        modulus.front() |= 0x80;
        modulus.back() |= 1;
        const MontgomeryModulus arithmetic(modulus);
        Number base = randomNumber();
        // Case 0 makes the base equal to the modulus, case 1 all ones (at or above it), and case 2
        // a one-byte value; the other cases keep the random base.
        switch (round % 5) {
            case 0:
                base = modulus;
                break;
            case 1:
                base.fill(0xFF);
                break;
            case 2:
                base.fill(0);
                base.back() = static_cast<std::uint8_t>(round);
                break;
            default:
                break;
        }
        // Lengths run from 0 to 59 bytes, so rounds 0, 60, 120 and 180 use an empty exponent,
        // which means zero; every seventh round's bytes are all 0xFF.
        std::vector<std::uint8_t> exponent(static_cast<std::size_t>(round % 60));
        for (std::uint8_t& b : exponent) {
            b = round % 7 == 0 ? 0xFF : static_cast<std::uint8_t>(byte(random));
        }
        EXPECT_EQ(arithmetic.Power(base, exponent), Reference(modulus, base, exponent))
            << "round " << round;
    }
}

}  // namespace
