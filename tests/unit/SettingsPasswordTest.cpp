/*
 * Tests how the Pass setting is scrambled, using vectors from scramble.json that are split by
 * their kind into scramble, unscramble and hexdecode suites. Scramble cases store a password
 * through one SettingsValues, save it, and read it back through a second one started with the same
 * serial, as after a restart. Unscramble cases write a stored value into cln.ini and decode it.
 * They also check that the caller's ScrambleBuffer is all zero after both GetScrambled and
 * SetScrambled. A final test shows that the stored value depends on the serial.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "settings/HexRoutines.h"
#include "settings/SettingsValues.h"
#include "support/ScratchDirectory.h"
#include "support/TestData.h"

namespace {

using settings::Edition;
using settings::SettingsValues;
using testing_support::FromHex;
using testing_support::ScratchDirectory;

// What text and pass hold depends on the vector's kind; see the field comments.
struct PasswordCase {
    std::string name;
    // Stays 0 for hexdecode vectors, which carry no serial.
    std::uint32_t serial = 0;
    // Left empty when the vector has no volume_key, and the scramble test then expects StartupLoad
    // to derive an empty key.
    std::vector<std::uint8_t> volumeKey;
    // Password bytes, or for hexdecode cases the text.
    std::string text;
    // The stored value, or for hexdecode cases the hex of the bytes.
    std::string pass;

    // Makes gtest print only the case name instead of the raw password bytes.
    friend void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }
};

// Copies each byte value into a char, so zero and high bytes survive; {0x61, 0x00} gives a
// two-character string.
std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Reads every vector and keeps those of the given kind. Non-hexdecode vectors give the password as
// hex, so it can hold any byte, including zero.
std::vector<PasswordCase> Cases(const std::string& kind) {
    std::vector<PasswordCase> cases;
    for (const auto& json : testing_support::LoadVectors("scramble.json")) {
        if (json.at("kind") != kind) {
            continue;
        }
        PasswordCase c;
        c.name = json.at("name").get<std::string>();
        if (kind == "hexdecode") {
            c.text = json.at("text").get<std::string>();
            c.pass = json.at("bytes").get<std::string>();
        } else {
            c.serial = json.at("serial").get<std::uint32_t>();
            c.text = Bytes(FromHex(json.at("password_hex").get<std::string>()));
            c.pass = json.at("pass").get<std::string>();
        }
        if (json.contains("volume_key")) {
            c.volumeKey = FromHex(json.at("volume_key").get<std::string>());
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<PasswordCase>& info) {
    return testing_support::ParamName(info.param.name);
}

// What survives the scrambling: the first 8 characters, up to a zero byte.
std::string Survivor(const std::string& password) {
    const std::string head = password.substr(0, 8);
    // Example: "abcdefghij" gives "abcdefgh", and "ab\0cd" gives "ab". When there is no zero byte,
    // find returns npos and the whole head is kept.
    return head.substr(0, head.find('\0'));
}

class SettingsPasswordTest : public testing::TestWithParam<PasswordCase> {
protected:
    ScratchDirectory directory_;
};

using SettingsScrambleTest = SettingsPasswordTest;

// StorePassword must hand back the text it was given. Pass must hold exactly the vector's value,
// and Save must return 0. Only the survivor comes back after the restart.
TEST_P(SettingsScrambleTest, StoresTheVectorValueAndReadsItBackAfterARestart) {
    const PasswordCase& c = GetParam();
    SettingsValues first;
    // The volume key is derived from the serial at load time and must match the vector's key, or
    // be empty when the vector gives none.
    first.StartupLoad(Edition::Current, c.serial);
    EXPECT_EQ(std::vector<std::uint8_t>(first.volumeKey().begin(), first.volumeKey().end()),
              c.volumeKey);

    EXPECT_EQ(first.StorePassword(c.text), c.text);
    EXPECT_EQ(first.store.Get("Pass"), c.pass);
    ASSERT_EQ(first.store.Save(), 0);

    SettingsValues second;
    // A fresh SettingsValues sees the password only through the saved cln.ini, which is what
    // stands for the restart.
    second.StartupLoad(Edition::Current, c.serial);
    EXPECT_EQ(second.ReadPassword(), Survivor(c.text));
}

INSTANTIATE_TEST_SUITE_P(Vectors, SettingsScrambleTest, testing::ValuesIn(Cases("scramble")),
                         CaseName);

using SettingsUnscrambleTest = SettingsPasswordTest;

// Values as found in a file: lower-case digits, odd lengths, another volume's serial.
TEST_P(SettingsUnscrambleTest, DecodesTheStoredValue) {
    const PasswordCase& c = GetParam();
    // The file holds only the Pass line, as the stored value appears in the vector.
    ScratchDirectory::Write("cln.ini", "Pass = " + c.pass + "\r\n");

    SettingsValues values;
    values.StartupLoad(Edition::Current, c.serial);

    EXPECT_EQ(values.ReadPassword(), c.text);
}

// The work buffer outlives every call; the password in clear must not stay in it.
TEST_P(SettingsUnscrambleTest, LeavesTheWorkBufferClear) {
    const PasswordCase& c = GetParam();
    ScratchDirectory::Write("cln.ini", "Pass = " + c.pass + "\r\n");
    SettingsValues values;
    values.StartupLoad(Edition::Current, c.serial);
    // Starts zeroed, so clear() after each call shows that the call wiped whatever clear text it
    // wrote into the buffer.
    settings::ScrambleBuffer buffer{};
    const auto clear = [&buffer] {
        return std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; });
    };

    // Both calls return the password in clear text, yet must leave the buffer they used all zero.
    EXPECT_EQ(values.store.GetScrambled("Pass", values.volumeKey(), buffer), c.text);
    EXPECT_TRUE(clear());
    EXPECT_EQ(values.store.SetScrambled("Pass", c.text, values.volumeKey(), buffer), c.text);
    EXPECT_TRUE(clear());
}

INSTANTIATE_TEST_SUITE_P(Vectors, SettingsUnscrambleTest, testing::ValuesIn(Cases("unscramble")),
                         CaseName);

class SettingsHexDecodeTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(SettingsHexDecodeTest, WritesOnlyTheBytesTheDigitsGive) {
    const PasswordCase& c = GetParam();
    const std::vector<std::uint8_t> expected = FromHex(c.pass);
    settings::ScrambleBuffer buffer{};
    // Filled with 0xAA so that any byte written past the decoded count shows up as a changed byte.
    buffer.fill(0xAA);

    // HexDecode's result is the number of bytes it wrote, which must equal the length of the
    // expected bytes.
    EXPECT_EQ(settings::HexDecode(c.text, buffer), expected.size());

    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                            buffer.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

INSTANTIATE_TEST_SUITE_P(Vectors, SettingsHexDecodeTest, testing::ValuesIn(Cases("hexdecode")),
                         CaseName);

// Different serials store the same password as different values. Copying first's value into second
// makes second read something other than the password, so a stored value does not decode under
// another serial.
TEST(SettingsTwoVolumesTest, SamePasswordGivesTwoValues) {
    ScratchDirectory directory;
    SettingsValues first;
    first.StartupLoad(Edition::Current, 0x12345678);
    SettingsValues second;
    second.StartupLoad(Edition::Current, 0x9ABCDEF0);

    first.StorePassword("secret");
    second.StorePassword("secret");

    EXPECT_NE(first.store.Get("Pass"), second.store.Get("Pass"));
    EXPECT_EQ(second.ReadPassword(), "secret");
    second.store.Set("Pass", *first.store.Get("Pass"));
    EXPECT_NE(second.ReadPassword(), "secret");
}

}  // namespace
