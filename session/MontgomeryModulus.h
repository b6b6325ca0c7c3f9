#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace session {

// Arithmetic modulo one odd number of the key agreement's size, without a big-number library:
// its powers take the same steps whatever the exponent's bits, so that their time tells
// nothing of a secret exponent. Numbers are big-endian bytes, as on the wire.
class MontgomeryModulus {
public:
    static constexpr std::size_t kBytes = 56;
    using Number = std::array<std::uint8_t, kBytes>;

    // modulus must be odd and have its highest bit set, as the group's has: one subtraction
    // then reduces any base.
    explicit MontgomeryModulus(const Number& modulus);

    // base^exponent mod the modulus; a base at or above the modulus is reduced first, and every
    // bit of exponent is stepped through, leading zeros included.
    Number Power(const Number& base, std::span<const std::uint8_t> exponent) const;

    // Whether a < b.
    static bool Less(const Number& a, const Number& b);

private:
    static constexpr std::size_t kLimbs = kBytes / 4;
    using Limbs = std::array<std::uint32_t, kLimbs>;

    static Limbs FromBytes(const Number& number);
    static Number ToBytes(const Limbs& limbs);
    // a * b / R mod the modulus, for a and b below it (R = 2^(32 * kLimbs)).
    Limbs Multiply(const Limbs& a, const Limbs& b) const;
    // value - modulus where value is at or above it, else value, without a branch on it;
    // carry is a bit above value's limbs.
    Limbs Reduce(const Limbs& value, std::uint32_t carry) const;

    Limbs modulus_{};
    // -modulus^-1 mod 2^32, and R^2 mod the modulus.
    std::uint32_t inverse_ = 0;
    Limbs rSquared_{};
};

}  // namespace session
