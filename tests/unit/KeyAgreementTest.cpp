/*
 * Tests KeyAgreement against vectors from dh.json: the public key for a given exponent, the secret
 * computed from a peer key, and how that secret folds into a DES session key. Vectors that also
 * carry the peer's private exponent feed a second suite, which rebuilds the peer and checks that
 * it reaches the same secret. Freshly made key pairs are checked to agree with each other.
 * IsUsablePeerKey is probed with values at and around the group's modulus.
 */
#include "session/KeyAgreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestData.h"

namespace {

using session::KeyAgreement;
using testing_support::FromHex;

// Decodes hex into a fixed-size array. A wrong length fails the test, but at most array.size()
// bytes are copied, and a short input leaves the trailing bytes zero.
template <typename Array>
Array ArrayFromHex(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    Array array{};
    EXPECT_EQ(bytes.size(), array.size()) << hex;
    std::copy_n(bytes.begin(), std::min(bytes.size(), array.size()), array.begin());
    return array;
}

struct DhCase {
    std::string name;
    std::vector<std::uint8_t> privateExponent;
    KeyAgreement::KeyField publicKey{};
    KeyAgreement::KeyField peer{};
    // Set only when the vector has peer_private; only those cases reach KeyAgreementPeerTest.
    std::optional<std::vector<std::uint8_t>> peerPrivate;
    std::vector<std::uint8_t> secret;
    std::size_t secretLength = 0;
    cipher::DesKey sessionKey{};

    friend void PrintTo(const DhCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<DhCase> LoadDhCases() {
    std::vector<DhCase> cases;
    for (const auto& json : testing_support::LoadVectors("dh.json")) {
        DhCase c;
        c.name = json.at("name").get<std::string>();
        c.privateExponent = FromHex(json.at("x").get<std::string>());
        c.publicKey = ArrayFromHex<KeyAgreement::KeyField>(json.at("x_pub").get<std::string>());
        c.peer = ArrayFromHex<KeyAgreement::KeyField>(json.at("peer").get<std::string>());
        if (json.contains("peer_private")) {
            c.peerPrivate = FromHex(json.at("peer_private").get<std::string>());
        }
        c.secret = FromHex(json.at("secret").get<std::string>());
        c.secretLength = json.at("secret_len").get<std::size_t>();
        c.sessionKey = ArrayFromHex<cipher::DesKey>(json.at("session_key").get<std::string>());
        cases.push_back(std::move(c));
    }
    return cases;
}

// Drops every case without peerPrivate, which is what lets BothSidesReachTheSameSecret dereference
// it without a check.
std::vector<DhCase> CasesWithPeerPrivate() {
    std::vector<DhCase> cases = LoadDhCases();
    std::erase_if(cases, [](const DhCase& c) { return !c.peerPrivate; });
    return cases;
}

std::string CaseName(const testing::TestParamInfo<DhCase>& info) {
    return testing_support::ParamName(info.param.name);
}

class KeyAgreementVectorTest : public testing::TestWithParam<DhCase> {};

TEST_P(KeyAgreementVectorTest, PublicKeyIsTheLeftPaddedPower) {
    EXPECT_EQ(KeyAgreement(GetParam().privateExponent).PublicKey(), GetParam().publicKey);
}

TEST_P(KeyAgreementVectorTest, SecretIsMinimalAndFoldsIntoSessionKey) {
    const std::vector<std::uint8_t> secret =
        KeyAgreement(GetParam().privateExponent).ComputeSecret(GetParam().peer);
    // The length is checked against secret_len on its own, so a vector states how long the
    // computed secret must be apart from its bytes.
    EXPECT_EQ(secret.size(), GetParam().secretLength);
    EXPECT_EQ(secret, GetParam().secret);
    // The fold is applied to the vector's secret, not the computed one, so it is still checked
    // when the computation goes wrong.
    EXPECT_EQ(session::FoldSessionKey(GetParam().secret), GetParam().sessionKey);
}

INSTANTIATE_TEST_SUITE_P(Vectors, KeyAgreementVectorTest, testing::ValuesIn(LoadDhCases()),
                         CaseName);

class KeyAgreementPeerTest : public testing::TestWithParam<DhCase> {};

TEST_P(KeyAgreementPeerTest, BothSidesReachTheSameSecret) {
    const KeyAgreement peer(*GetParam().peerPrivate);
    EXPECT_EQ(peer.PublicKey(), GetParam().peer);
    EXPECT_EQ(peer.ComputeSecret(GetParam().publicKey), GetParam().secret);
}

INSTANTIATE_TEST_SUITE_P(Vectors, KeyAgreementPeerTest, testing::ValuesIn(CasesWithPeerPrivate()),
                         CaseName);

// The big-endian field reduced modulo a small number.
unsigned Remainder(const KeyAgreement::KeyField& field, unsigned divisor) {
    unsigned remainder = 0;
    for (const std::uint8_t byte : field) {
        // Horner's rule over the big-endian bytes. Keeping the remainder below the divisor bounds
        // remainder * 256 + byte, at most 160255 for 625.
        remainder = (remainder * 256 + byte) % divisor;
    }
    return remainder;
}

TEST(KeyAgreementRandomTest, FreshKeyPairsAreHonestAndAgree) {
    const KeyAgreement first;
    const KeyAgreement second;
    // The modulus is divisible by 5^4, so every power of 5 with an exponent of 4 or more is.
    EXPECT_EQ(Remainder(first.PublicKey(), 625), 0u);
    EXPECT_EQ(Remainder(second.PublicKey(), 625), 0u);
    // Two default-constructed objects must give different public keys, and each side's secret
    // computed from the other's public key must be the same.
    EXPECT_NE(first.PublicKey(), second.PublicKey());

    const std::vector<std::uint8_t> secret = first.ComputeSecret(second.PublicKey());
    EXPECT_FALSE(secret.empty());
    EXPECT_EQ(secret, second.ComputeSecret(first.PublicKey()));
}

// The group's modulus p, and keys around it.
constexpr char kModulusHex[] =
    "ff3d9dd9d920639624ebd4694976d34a3f2192858a31c0ce090f77b5e7006c484946f7e8f4a1813190060870e9ae"
    "0218542a3f00f24a1351";

KeyAgreement::KeyField KeyFromHex(const std::string& hex) {
    KeyAgreement::KeyField field{};
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    // Right-aligns the bytes with zeros in front, so "02" sets only the last byte; the all-f case
    // fills the field exactly.
    std::copy(bytes.begin(), bytes.end(), field.end() - static_cast<std::ptrdiff_t>(bytes.size()));
    return field;
}

// The modulus with its last byte changed by delta (its last byte, 0x51, leaves room).
std::string NearModulus(int delta) {
    std::string hex = kModulusHex;
    // With delta -2 the last byte 0x51 becomes 0x4f, and with delta 1 it becomes 0x52; its
    // encoding then replaces the last two hex digits.
    const int last = std::stoi(hex.substr(hex.size() - 2), nullptr, 16) + delta;
    hex.replace(hex.size() - 2, 2, testing_support::ToHex({static_cast<std::uint8_t>(last)}));
    return hex;
}

TEST(KeyAgreementPeerKeyTest, OnlyOrdinaryElementsAreUsable) {
    // 0 and 1 are refused, 2 and the modulus minus 2 are accepted, and the modulus minus 1, the
    // modulus itself, the value just above it and the all-ones field are refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"00", false},
        {"01", false},
        {"02", true},
        {NearModulus(-2), true},
        {NearModulus(-1), false},
        {kModulusHex, false},
        {NearModulus(1), false},
        {std::string(2 * KeyAgreement::kKeySize, 'f'), false},
    };
    for (const auto& [hex, usable] : cases) {
        EXPECT_EQ(KeyAgreement::IsUsablePeerKey(KeyFromHex(hex)), usable) << hex;
    }
}

}  // namespace
