#include "session/MontgomeryModulus.h"

namespace session {

namespace {

constexpr int kLimbBits = 32;

// mask ? b : a, limb by limb, with mask all ones or all zeros.
template <typename Limbs>
Limbs Select(const Limbs& a, const Limbs& b, std::uint32_t mask) {
    Limbs chosen{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        chosen[i] = (a[i] & ~mask) | (b[i] & mask);
    }
    return chosen;
}

}  // namespace

MontgomeryModulus::MontgomeryModulus(const Number& modulus) : modulus_(FromBytes(modulus)) {
    // Newton's iteration doubles the correct low bits of an inverse each step: 1, 2, 4, ... 32.
    std::uint32_t inverse = 1;
    for (int step = 0; step < 5; ++step) {
        inverse *= 2 - modulus_[0] * inverse;
    }
    inverse_ = 0 - inverse;
    // R^2 mod the modulus by doubling 1 as often as R^2 has bits; the modulus is public.
    Limbs value{};
    value[0] = 1;
    for (std::size_t bit = 0; bit < 2 * kLimbs * kLimbBits; ++bit) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : value) {
            const std::uint32_t next = limb >> (kLimbBits - 1);
            limb = (limb << 1) | carry;
            carry = next;
        }
        value = Reduce(value, carry);
    }
    rSquared_ = value;
}

MontgomeryModulus::Number MontgomeryModulus::Power(const Number& base,
                                                   std::span<const std::uint8_t> exponent) const {
    // Below 2^448 and with the modulus above 2^447, one subtraction reduces any base.
    const Limbs reducedBase = Reduce(FromBytes(base), 0);
    Limbs one{};
    one[0] = 1;
    // The Montgomery ladder: low = base^k, high = base^(k+1) for the exponent's bits read so
    // far; each bit costs one product and one square whichever it is.
    Limbs low = Multiply(one, rSquared_);
    Limbs high = Multiply(reducedBase, rSquared_);
    for (const std::uint8_t byte : exponent) {
        for (int bit = 7; bit >= 0; --bit) {
            const std::uint32_t mask = 0 - static_cast<std::uint32_t>((byte >> bit) & 1);
            const Limbs first = Select(low, high, mask);
            const Limbs second = Select(high, low, mask);
            const Limbs product = Multiply(first, second);
            const Limbs square = Multiply(first, first);
            low = Select(square, product, mask);
            high = Select(product, square, mask);
        }
    }
    return ToBytes(Multiply(low, one));
}

bool MontgomeryModulus::Less(const Number& a, const Number& b) {
    for (std::size_t i = 0; i < kBytes; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

MontgomeryModulus::Limbs MontgomeryModulus::FromBytes(const Number& number) {
    Limbs limbs{};
    for (std::size_t i = 0; i < kBytes; ++i) {
        const std::size_t fromLow = kBytes - 1 - i;
        limbs[fromLow / 4] |= static_cast<std::uint32_t>(number[i]) << (8 * (fromLow % 4));
    }
    return limbs;
}

MontgomeryModulus::Number MontgomeryModulus::ToBytes(const Limbs& limbs) {
    Number number{};
    for (std::size_t i = 0; i < kBytes; ++i) {
        const std::size_t fromLow = kBytes - 1 - i;
        number[i] = static_cast<std::uint8_t>(limbs[fromLow / 4] >> (8 * (fromLow % 4)));
    }
    return number;
}

MontgomeryModulus::Limbs MontgomeryModulus::Multiply(const Limbs& a, const Limbs& b) const {
    // Coarsely integrated operand scanning: t holds kLimbs + 2 limbs between the rounds.
    std::array<std::uint32_t, kLimbs + 2> t{};
    for (std::size_t i = 0; i < kLimbs; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < kLimbs; ++j) {
            const std::uint64_t sum = std::uint64_t{t[j]} + std::uint64_t{a[j]} * b[i] + carry;
            t[j] = static_cast<std::uint32_t>(sum);
            carry = sum >> kLimbBits;
        }
        std::uint64_t sum = std::uint64_t{t[kLimbs]} + carry;
        t[kLimbs] = static_cast<std::uint32_t>(sum);
        t[kLimbs + 1] = static_cast<std::uint32_t>(sum >> kLimbBits);

        const std::uint32_t factor = t[0] * inverse_;
        carry = (std::uint64_t{t[0]} + std::uint64_t{factor} * modulus_[0]) >> kLimbBits;
        for (std::size_t j = 1; j < kLimbs; ++j) {
            sum = std::uint64_t{t[j]} + std::uint64_t{factor} * modulus_[j] + carry;
            t[j - 1] = static_cast<std::uint32_t>(sum);
            carry = sum >> kLimbBits;
        }
        sum = std::uint64_t{t[kLimbs]} + carry;
        t[kLimbs - 1] = static_cast<std::uint32_t>(sum);
        t[kLimbs] = t[kLimbs + 1] + static_cast<std::uint32_t>(sum >> kLimbBits);
    }
    Limbs value{};
    for (std::size_t i = 0; i < kLimbs; ++i) {
        value[i] = t[i];
    }
    return Reduce(value, t[kLimbs]);
}

MontgomeryModulus::Limbs MontgomeryModulus::Reduce(const Limbs& value, std::uint32_t carry) const {
    Limbs difference{};
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < kLimbs; ++i) {
        const std::uint64_t result = std::uint64_t{value[i]} - modulus_[i] - borrow;
        difference[i] = static_cast<std::uint32_t>(result);
        borrow = (result >> kLimbBits) & 1;
    }
    // Take the difference unless it went below zero, counting the carry above the limbs.
    const std::uint32_t keep = static_cast<std::uint32_t>(borrow) & ~carry & 1;
    return Select(difference, value, 0 - keep);
}

}  // namespace session
