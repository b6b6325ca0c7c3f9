/*
 * Runs single and triple DES in ECB mode against known-answer vectors loaded from JSON, in both
 * directions, and checks how both ciphers handle block counts that do not fit the buffer. Vector
 * cases go through Crypt, which derives the block count from the data length. The bounds tests
 * call each cipher through one function-pointer signature with fixed keys. They compare the result
 * against a byte pattern, so any stray write shows up.
 */
#include "cipher/BlockCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/TestData.h"

namespace {

using cipher::CipherMode;
using cipher::DesKey;
using testing_support::FromHex;

// Copies the first key.size() bytes of the decoded hex; the hex must decode to at least that many
// bytes, and any extra bytes are ignored.
DesKey KeyFromHex(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    DesKey key{};
    std::copy_n(bytes.begin(), key.size(), key.begin());
    return key;
}

// One known-answer case; a case without a second key is single DES.
struct CipherCase {
    std::string name;
    DesKey key1{};
    std::optional<DesKey> key2;
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> cipher;

    friend void PrintTo(const CipherCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<CipherCase> LoadCipherCases(const char* fileName) {
    std::vector<CipherCase> cases;
    for (const auto& json : testing_support::LoadVectors(fileName)) {
        CipherCase c;
        c.name = json.at("name").get<std::string>();
        // A vector with a single "key" field is a single-DES case; otherwise both key1 and key2
        // are required, and the case runs as triple DES.
        if (json.contains("key")) {
            c.key1 = KeyFromHex(json.at("key").get<std::string>());
        } else {
            c.key1 = KeyFromHex(json.at("key1").get<std::string>());
            c.key2 = KeyFromHex(json.at("key2").get<std::string>());
        }
        c.plain = FromHex(json.at("plain").get<std::string>());
        c.cipher = FromHex(json.at("cipher").get<std::string>());
        cases.push_back(std::move(c));
    }
    return cases;
}

// Takes data by value, transforms the copy in place and returns it. The count is the number of
// whole blocks, rounded down, so a 20-byte input gives 2. Each cipher must return 0.
std::vector<std::uint8_t> Crypt(const CipherCase& c, std::vector<std::uint8_t> data,
                                CipherMode mode) {
    const int blocks = static_cast<int>(data.size() / cipher::kDesBlockSize);
    if (c.key2) {
        EXPECT_EQ(cipher::TripleDesEcbCrypt(data, blocks, c.key1, *c.key2, mode), 0);
    } else {
        EXPECT_EQ(cipher::DesEcbCrypt(data, blocks, c.key1, mode), 0);
    }
    return data;
}

class CipherVectorTest : public testing::TestWithParam<CipherCase> {};

TEST_P(CipherVectorTest, EncryptsPlainToCipher) {
    EXPECT_EQ(Crypt(GetParam(), GetParam().plain, CipherMode::Encrypt), GetParam().cipher);
}

TEST_P(CipherVectorTest, DecryptsCipherToPlain) {
    EXPECT_EQ(Crypt(GetParam(), GetParam().cipher, CipherMode::Decrypt), GetParam().plain);
}

std::string CaseName(const testing::TestParamInfo<CipherCase>& info) {
    return testing_support::ParamName(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Des, CipherVectorTest, testing::ValuesIn(LoadCipherCases("des.json")),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(TripleDes, CipherVectorTest,
                         testing::ValuesIn(LoadCipherCases("tdes.json")), CaseName);

const DesKey kKey1 = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68};
const DesKey kKey2 = {0x5e, 0x3b, 0x17, 0xa0, 0xc4, 0xd2, 0xe9, 0x81};

int Single(std::span<std::uint8_t> data, int blocks, CipherMode mode) {
    return cipher::DesEcbCrypt(data, blocks, kKey1, mode);
}

int Triple(std::span<std::uint8_t> data, int blocks, CipherMode mode) {
    return cipher::TripleDesEcbCrypt(data, blocks, kKey1, kKey2, mode);
}

// Both ciphers under one signature, so the bounds cases run against each.
struct CipherUnderTest {
    const char* name;
    int (*crypt)(std::span<std::uint8_t>, int, CipherMode);

    friend void PrintTo(const CipherUnderTest& c, std::ostream* os) { *os << c.name; }
};

// Byte i is 0x30 + 7*i cut to eight bits (0x30, 0x37, 0x3e, ...), so neighbouring bytes differ and
// a moved or rewritten byte shows up.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(0x30 + i * 7);
    }
    return bytes;
}

class BlockCountTest : public testing::TestWithParam<CipherUnderTest> {};

TEST_P(BlockCountTest, NonPositiveCountLeavesDataUntouched) {
    // Zero, minus one and the most negative int must each return 0 and leave all 24 bytes as they
    // were, in either mode.
    for (const int blocks : {0, -1, INT_MIN}) {
        for (const CipherMode mode : {CipherMode::Encrypt, CipherMode::Decrypt}) {
            std::vector<std::uint8_t> data = Pattern(24);
            EXPECT_EQ(GetParam().crypt(data, blocks, mode), 0);
            EXPECT_EQ(data, Pattern(24)) << "blocks " << blocks;
        }
    }
}

TEST_P(BlockCountTest, CountBeyondBufferTransformsOnlyWholeBlocksInside) {
    // 20 bytes seen by the cipher inside a larger buffer: the 4-byte tail and everything
    // after the view must stay as they were.
    constexpr std::size_t kViewSize = 20;
    // The reference is the same 20 bytes encrypted with exactly two blocks, the whole blocks that
    // fit in the view, so only the first 16 bytes change.
    std::vector<std::uint8_t> exact = Pattern(kViewSize);
    GetParam().crypt(exact, 2, CipherMode::Encrypt);

    // Counts of 3, 100 and INT_MAX all exceed what fits. Bytes 0 to 15 must match the two-block
    // reference, and everything from byte 16 on must keep the original pattern, both the view's
    // 4-byte tail and the rest of the buffer.
    for (const int blocks : {3, 100, INT_MAX}) {
        std::vector<std::uint8_t> buffer = Pattern(40);
        EXPECT_EQ(GetParam().crypt(std::span(buffer).first(kViewSize), blocks, CipherMode::Encrypt),
                  0);
        const std::vector<std::uint8_t> original = Pattern(40);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 16, exact.begin()))
            << "blocks " << blocks;
        EXPECT_TRUE(std::equal(buffer.begin() + 16, buffer.end(), original.begin() + 16))
            << "blocks " << blocks;
    }
}

TEST_P(BlockCountTest, BufferShorterThanOneBlockIsUntouched) {
    std::vector<std::uint8_t> data = Pattern(7);
    // Seven bytes hold no whole block, so even a count of 1 must write nothing and still return 0.
    EXPECT_EQ(GetParam().crypt(data, 1, CipherMode::Encrypt), 0);
    EXPECT_EQ(data, Pattern(7));
}

INSTANTIATE_TEST_SUITE_P(Ciphers, BlockCountTest,
                         testing::Values(CipherUnderTest{"Des", &Single},
                                         CipherUnderTest{"TripleDes", &Triple}),
                         [](const testing::TestParamInfo<CipherUnderTest>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
