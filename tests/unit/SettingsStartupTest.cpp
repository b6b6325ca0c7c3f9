/*
 * Tests how the settings are read at startup against one table of cln.ini files. StartupLoad reads
 * the file, adds missing keys and rewrites it. Load only reads. Each case gives the edition, the
 * file before (or none), the exact file after and the values that must be derived. The rewrite
 * test also compares inodes, to check that the file is replaced only when its bytes change. The
 * read-only test appends hand-edited lines and requires the file to stay byte for byte as it was.
 * Both tests use the same table, so both ways of loading must derive the same values.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsValues.h"
#include "support/ScratchDirectory.h"

namespace {

using settings::Edition;
using settings::SettingsValues;
using testing_support::ScratchDirectory;

// The scrambled empty password under this serial, from scramble.json.
constexpr std::uint32_t kSerial = 305419896;
// The whole line as the program writes it, so it can go straight into Lines lists.
constexpr std::string_view kEmptyPass = "Pass = A9F4ED983A43125D";

// Lines as the program writes them, each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const std::string_view line : lines) {
        // Example: {"A = 1", "B"} gives "A = 1\r\nB\r\n"; an empty list gives an empty string.
        text.append(line).append("\r\n");
    }
    return text;
}

// The defaults match what the NoFile case writes: SavePassword on, AutoConnect off, index -1,
// KeepConn off, empty IP, port text "5001". Cases set only the fields that differ.
struct Values {
    std::int32_t savePasswordOn = 1;
    std::int32_t autoConnectOn = 0;
    std::int32_t autoConnectIndex = -1;
    std::int32_t keepConnOn = 0;
    std::string serverIp{};
    std::string portText = "5001";
};

struct StartupCase {
    std::string name;
    Edition edition = Edition::Current;
    // None: there is no cln.ini.
    std::optional<std::string> fileIn{};
    // The complete expected file, byte for byte, including line order and CR LF endings.
    std::string fileOut;
    Values values{};

    friend void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }
};

// A 300-character line: 254 characters that make a line of their own, then 46 that make
// another.
std::string LongLine() {
    // 8 + 246 = 254 characters. The reader takes these as one line, so the output keeps Theme with
    // its value cut to 31 characters.
    std::string head = "Theme = " + std::string(246, 'a');
    std::string tail = "IP = 10.0.0.1" + std::string(33, ' ');
    return head + tail + "\r\n";
}

// Two orders appear in the expected files. When there is no file, or the file was not read, every
// key is written in a fixed order: SavePassword, AutoConnect, AutoConnectRes, KeepConn, IP, Port,
// Login, Pass. When the file was read, lines already there keep their places, and missing keys
// follow in completion order: SavePassword, IP, Port, Login, Pass, AutoConnect, AutoConnectRes,
// KeepConn. The Legacy edition never adds AutoConnectRes.
std::vector<StartupCase> StartupCases() {
    // 40 characters each, cut to 31 in the output: names and values longer than 31 characters keep
    // their first 31.
    const std::string longName(40, 'N');
    const std::string longValue(40, 'v');
    // The cases show the reader's rules. Only an exact-case key is recognised, and the first of
    // two equal keys wins. Spaces and tabs around one or more '=' are dropped. A value with a
    // space inside is dropped, and so is its line. Flags convert like atoi, so "2" counts as on
    // and "yes" as off. AutoConnectRes is taken only when AutoConnect is on, and not at all under
    // Legacy, though its line is kept.
    return {
        {.name = "NoFile",
         .fileOut = Lines({"SavePassword = 1", "AutoConnect = 0", "AutoConnectRes = -1",
                           "KeepConn = 0", "IP = ", "Port = 5001", "Login = ", kEmptyPass})},
        // What the program wrote itself: nothing to add, so nothing to write.
        {.name = "Complete",
         .fileIn =
             Lines({"SavePassword = 1", "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0",
                    "IP = 10.0.0.1", "Port = 5001", "Login = bob", kEmptyPass}),
         .fileOut =
             Lines({"SavePassword = 1", "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0",
                    "IP = 10.0.0.1", "Port = 5001", "Login = bob", kEmptyPass}),
         .values = {.serverIp = "10.0.0.1"}},
        {.name = "NoFileLegacy",
         .edition = Edition::Legacy,
         .fileOut = Lines({"SavePassword = 1", "AutoConnect = 0", "KeepConn = 0",
                           "IP = ", "Port = 5001", "Login = ", kEmptyPass})},
        {.name = "OnlyLogin",
         .fileIn = Lines({"Login = bob"}),
         .fileOut = Lines({"Login = bob", "SavePassword = 1", "IP = ", "Port = 5001", kEmptyPass,
                           "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"})},
        {.name = "OnlyLoginLegacy",
         .edition = Edition::Legacy,
         .fileIn = Lines({"Login = bob"}),
         .fileOut = Lines({"Login = bob", "SavePassword = 1", "IP = ", "Port = 5001", kEmptyPass,
                           "AutoConnect = 0", "KeepConn = 0"})},
        // Empty values are not read back, so their keys are added again after the others.
        {.name = "SecondStart",
         .fileIn = Lines({"SavePassword = 1", "AutoConnect = 0", "AutoConnectRes = -1",
                          "KeepConn = 0", "IP = ", "Port = 5001", "Login = ", kEmptyPass}),
         .fileOut = Lines({"SavePassword = 1", "AutoConnect = 0", "AutoConnectRes = -1",
                           "KeepConn = 0", "Port = 5001", kEmptyPass, "IP = ", "Login = "})},
        {.name = "ForeignLinesStayInPlaceAndLowerCaseIpIsForeign",
         .fileIn = Lines({"Theme = dark", "ip = 10.0.0.1", "Login = bob"}),
         .fileOut = Lines({"Theme = dark", "ip = 10.0.0.1", "Login = bob", "SavePassword = 1",
                           "IP = ", "Port = 5001", kEmptyPass, "AutoConnect = 0",
                           "AutoConnectRes = -1", "KeepConn = 0"})},
        {.name = "FirstOfTwoEqualNamesWins",
         .fileIn = Lines({"IP = 10.0.0.1", "Login = bob", "IP = 10.0.0.2"}),
         .fileOut = Lines({"IP = 10.0.0.1", "Login = bob", "SavePassword = 1", "Port = 5001",
                           kEmptyPass, "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"}),
         .values = {.serverIp = "10.0.0.1"}},
        {.name = "TwoWordValueIsDropped",
         .fileIn = Lines({"Login = John Smith", "Port = 6000"}),
         .fileOut = Lines({"Port = 6000", "SavePassword = 1", "IP = ", "Login = ", kEmptyPass,
                           "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"}),
         .values = {.portText = "6000"}},
        // Bare line feeds end lines too.
        {.name = "SpacingAroundEquals",
         .fileIn = "IP=10.0.0.1\nPort == 6000\nLogin\t=\tbob\n",
         .fileOut = Lines({"IP = 10.0.0.1", "Port = 6000", "Login = bob", "SavePassword = 1",
                           kEmptyPass, "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"}),
         .values = {.serverIp = "10.0.0.1", .portText = "6000"}},
        {.name = "ThirdFieldIsIgnored",
         .fileIn = Lines({"IP = 10.0.0.1 = 10.0.0.2 x"}),
         .fileOut = Lines({"IP = 10.0.0.1", "SavePassword = 1", "Port = 5001", "Login = ",
                           kEmptyPass, "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"}),
         .values = {.serverIp = "10.0.0.1"}},
        // The file was read, so the keys come in the completion order.
        {.name = "LineStartingWithEqualsIsIgnored",
         .fileIn = Lines({"=IP = 10.0.0.1"}),
         .fileOut = Lines({"SavePassword = 1", "IP = ", "Port = 5001", "Login = ", kEmptyPass,
                           "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"})},
        {.name = "NamesAndValuesCutTo31",
         .fileIn = Lines({longName + " = x", "Login = " + longValue}),
         .fileOut = Lines({std::string(31, 'N') + " = x", "Login = " + std::string(31, 'v'),
                           "SavePassword = 1", "IP = ", "Port = 5001", kEmptyPass,
                           "AutoConnect = 0", "AutoConnectRes = -1", "KeepConn = 0"})},
        {.name = "LongLineIsJudgedInPieces",
         .fileIn = LongLine(),
         .fileOut = Lines({"Theme = " + std::string(31, 'a'), "IP = 10.0.0.1", "SavePassword = 1",
                           "Port = 5001", "Login = ", kEmptyPass, "AutoConnect = 0",
                           "AutoConnectRes = -1", "KeepConn = 0"}),
         .values = {.serverIp = "10.0.0.1"}},
        {.name = "AutoConnectOffLeavesNoIndex",
         .fileIn = Lines({"AutoConnect = 0", "AutoConnectRes = 2"}),
         .fileOut = Lines({"AutoConnect = 0", "AutoConnectRes = 2", "SavePassword = 1",
                           "IP = ", "Port = 5001", "Login = ", kEmptyPass, "KeepConn = 0"})},
        {.name = "FlagsConvertLikeAtoi",
         .fileIn =
             Lines({"AutoConnect = 2", "AutoConnectRes = 1", "KeepConn = yes", "SavePassword = 0"}),
         .fileOut = Lines({"AutoConnect = 2", "AutoConnectRes = 1", "KeepConn = yes",
                           "SavePassword = 0", "IP = ", "Port = 5001", "Login = ", kEmptyPass}),
         .values = {.savePasswordOn = 0, .autoConnectOn = 1, .autoConnectIndex = 1}},
        {.name = "CurrentFileThroughLegacy",
         .edition = Edition::Legacy,
         .fileIn =
             Lines({"SavePassword = 1", "AutoConnect = 1", "AutoConnectRes = 2", "KeepConn = 1",
                    "Port = 5001", kEmptyPass, "IP = 10.0.0.1", "Login = bob"}),
         .fileOut =
             Lines({"SavePassword = 1", "AutoConnect = 1", "AutoConnectRes = 2", "KeepConn = 1",
                    "Port = 5001", kEmptyPass, "IP = 10.0.0.1", "Login = bob"}),
         .values = {.autoConnectOn = 1, .keepConnOn = 1, .serverIp = "10.0.0.1"}},
        {.name = "LegacyFileThroughCurrent",
         .fileIn = Lines({"SavePassword = 1", "AutoConnect = 1", "KeepConn = 0", "IP = 10.0.0.1",
                          "Port = 5001", "Login = bob", kEmptyPass}),
         .fileOut = Lines({"SavePassword = 1", "AutoConnect = 1", "KeepConn = 0", "IP = 10.0.0.1",
                           "Port = 5001", "Login = bob", kEmptyPass, "AutoConnectRes = -1"}),
         .values = {.autoConnectOn = 1, .serverIp = "10.0.0.1"}},
    };
}

class SettingsStartupLoadTest : public testing::TestWithParam<StartupCase> {
protected:
    // Reads the inode of cln.ini so that the test can tell a file rewritten in place from one that
    // was replaced.
    static ino_t Inode() {
        struct stat status {};
        ::stat("cln.ini", &status);
        return status.st_ino;
    }

    ScratchDirectory directory_;
};

TEST_P(SettingsStartupLoadTest, RewritesTheFileAndDerivesTheValues) {
    const StartupCase& c = GetParam();
    std::optional<ino_t> inode;
    if (c.fileIn) {
        ScratchDirectory::Write("cln.ini", *c.fileIn);
        // Left empty when there is no file before the load.
        inode = Inode();
    }

    SettingsValues values;
    values.StartupLoad(c.edition, kSerial);

    EXPECT_EQ(ScratchDirectory::Read("cln.ini"), c.fileOut);
    // The file is replaced exactly when its bytes change.
    EXPECT_EQ(inode == Inode(), c.fileIn == c.fileOut);
    EXPECT_EQ(values.savePasswordOn, c.values.savePasswordOn);
    EXPECT_EQ(values.autoConnectOn, c.values.autoConnectOn);
    EXPECT_EQ(values.autoConnectIndex, c.values.autoConnectIndex);
    EXPECT_EQ(values.keepConnOn, c.values.keepConnOn);
    EXPECT_EQ(values.serverIp, c.values.serverIp);
    EXPECT_EQ(values.portText, c.values.portText);
}

// A program that only reads derives the same values and leaves the file, or its absence, as it
// was: a hand-edited file keeps its comments, duplicates and line ends.
TEST_P(SettingsStartupLoadTest, ReadingOnlyDerivesTheSameValuesAndWritesNothing) {
    const StartupCase& c = GetParam();
    // LF line ends, a comment line and a duplicate IP key: none of this may be normalised, because
    // Load must not write.
    const std::string handEdited = "; the operator's server\nIP = 10.0.0.1\nIP = 10.0.0.2\n";
    const std::optional<std::string> fileIn =
        c.fileIn ? std::optional(*c.fileIn + handEdited) : std::nullopt;
    if (fileIn) {
        ScratchDirectory::Write("cln.ini", *fileIn);
    }

    SettingsValues values;
    values.Load(c.edition, kSerial);

    EXPECT_EQ(ScratchDirectory::Read("cln.ini"), fileIn);
    EXPECT_EQ(values.savePasswordOn, c.values.savePasswordOn);
    EXPECT_EQ(values.autoConnectOn, c.values.autoConnectOn);
    EXPECT_EQ(values.autoConnectIndex, c.values.autoConnectIndex);
    EXPECT_EQ(values.keepConnOn, c.values.keepConnOn);
    // serverIp is not compared here, because the appended lines carry IP entries of their own.
    EXPECT_EQ(values.portText, c.values.portText);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStartupLoadTest, testing::ValuesIn(StartupCases()),
                         [](const testing::TestParamInfo<StartupCase>& info) {
                             return info.param.name;
                         });

}  // namespace
