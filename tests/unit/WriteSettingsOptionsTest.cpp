/*
 * Tests the write-settings tool from the command line to cln.ini. Parse reads the options in
 * order, stops at --help, and checks their combinations. The result is Write, Help or Invalid,
 * together with an error text. Missing names what a write still needs, Summary gives the one-line
 * report, and ApplyTo puts the values into SettingsValues, which are then saved. SettingsAnswers
 * checks the answers typed at the terminal.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "support/ScratchDirectory.h"
#include "tools/write-settings/SettingsAnswers.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

using write_settings::SettingsAnswers;
using write_settings::WriteSettingsOptions;
using Start = WriteSettingsOptions::StartConnection;

// "алиса" in Windows-1251.
constexpr char kCyrillicLogin[] = "\xe0\xeb\xe8\xf1\xe0";

TEST(WriteSettingsOptionsTest, ReadsEveryOption) {
    const WriteSettingsOptions options = WriteSettingsOptions::Parse(
        {"--dir", "/srv/access", "--edition", "marvo", "--server", "10.1.2.3:05001", "--login",
         "алиса", "--password-file", "-", "--connect-at-start", "--keep-conn"});
    // The leading zero in "05001" is dropped, and the login given in UTF-8 is kept in
    // Windows-1251.
    ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
    EXPECT_EQ(options.directory, "/srv/access");
    EXPECT_EQ(options.edition.program, "marvo");
    ASSERT_TRUE(options.server);
    EXPECT_EQ(options.server->ip, "10.1.2.3");
    EXPECT_EQ(options.server->port, "5001");
    EXPECT_EQ(options.login, kCyrillicLogin);
    EXPECT_EQ(options.passwordFile, "-");
    ASSERT_TRUE(options.startConnection);
    EXPECT_TRUE(options.startConnection->on);
    // For marvo, --connect-at-start turns the connection on with no direction index. The case
    // table below shows this index as -1.
    EXPECT_EQ(options.startConnection->index, settings::SettingsValues::kNoAutoConnectIndex);
    EXPECT_TRUE(options.keepConn);
}

// Nothing is required of the command line itself: what is missing is asked for, or named.
TEST(WriteSettingsOptionsTest, SaysWhatAWritingStillNeeds) {
    WriteSettingsOptions options = WriteSettingsOptions::Parse({});
    ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
    EXPECT_EQ(options.directory, ".");
    EXPECT_EQ(options.edition.program, "client");
    EXPECT_FALSE(options.startConnection || options.keepConn);
    // With no arguments, Parse gives the directory "." and the client edition, and Missing names
    // all three things a write needs.
    EXPECT_EQ(options.Missing(false),
              "--server ADDRESS:PORT, --login LOGIN and a password (--password-file FILE, or the "
              "credential \"password\")");
    options = WriteSettingsOptions::Parse({"--login", "", "--server", "127.0.0.1:5001"});
    // An empty --login counts as given. The argument of Missing alone decides whether a password
    // is still named.
    EXPECT_EQ(options.Missing(true), "");
    EXPECT_NE(options.Missing(false).find("a password"), std::string::npos);
}

// Each way of saying it, as the windows keep it in cln.ini.
TEST(WriteSettingsOptionsTest, ReadsTheConnectionAtStart) {
    const struct {
        std::vector<std::string> arguments;
        Start start;
    } cases[] = {
        {{"--direction", "local"}, {true, 0}},
        {{"--direction", "city"}, {true, 1}},
        {{"--direction", "world"}, {true, 2}},
        {{"--direction", "none"}, {false, -1}},
        {{"--direction", "world", "--direction", "none"}, {false, -1}},
        {{"--edition", "marvo", "--direction", "none"}, {false, -1}},
        {{"--connect-at-start", "--edition", "marvo"}, {true, -1}},
        {{"--auto-connect", "-7"}, {true, -7}},
    };
    // Each direction turns the connection on with index 0, 1 or 2, and "none" turns it off with
    // -1. The last --direction wins. --auto-connect takes its number as it is, even a negative
    // one. Marvo accepts only "none" as a direction.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const WriteSettingsOptions options = WriteSettingsOptions::Parse(c.arguments);
        ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
        ASSERT_TRUE(options.startConnection);
        EXPECT_EQ(options.startConnection->on, c.start.on);
        EXPECT_EQ(options.startConnection->index, c.start.index);
    }
}

// Options are read in order up to --help: a bad one before it counts, one after it does not.
TEST(WriteSettingsOptionsTest, HelpEndsTheReading) {
    EXPECT_EQ(WriteSettingsOptions::Parse({"--keep-conn", "--help", "--bogus"}).outcome,
              WriteSettingsOptions::Outcome::Help);
    EXPECT_EQ(WriteSettingsOptions::Parse({"--bogus", "--help"}).outcome,
              WriteSettingsOptions::Outcome::Invalid);
}

// said is searched for as a substring of the error, so a case only needs a telling part of the
// message.
struct InvalidCase {
    const char* name;
    std::vector<std::string> arguments;
    // In the error.
    std::string said;

    friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class InvalidWriteSettingsTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidWriteSettingsTest, IsRejected) {
    const WriteSettingsOptions options = WriteSettingsOptions::Parse(GetParam().arguments);
    EXPECT_EQ(options.outcome, WriteSettingsOptions::Outcome::Invalid);
    EXPECT_NE(options.error.find(GetParam().said), std::string::npos) << options.error;
}

// The combination checks come after all options are read. In DirectionForMarvo, --direction comes
// before --edition and is still refused. Ports 0 and 65536 are refused. A login is refused if it
// is not UTF-8, holds a space, or has a character outside the code page.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidWriteSettingsTest,
    ::testing::Values(
        InvalidCase{
            "PasswordOnTheCommandLine", {"--password", "demo"}, "unknown option --password"},
        InvalidCase{"LegacyFlagIsGone", {"--legacy"}, "unknown option --legacy"},
        InvalidCase{"MissingValue", {"--server"}, "--server needs a value"},
        InvalidCase{"ServerWithoutPort", {"--server", "127.0.0.1"}, "--server"},
        InvalidCase{"ServerHostName", {"--server", "localhost:5001"}, "--server"},
        InvalidCase{"PortZero", {"--server", "127.0.0.1:0"}, "--server"},
        InvalidCase{"PortTooBig", {"--server", "127.0.0.1:65536"}, "--server"},
        InvalidCase{"LoginOutsideTheCodePage", {"--login", "ali\u2713e"}, "--login"},
        InvalidCase{"LoginOfTwoWords", {"--login", "al ice"}, "--login"},
        InvalidCase{"LoginThatIsNotUtf8", {"--login", "\xe0\xeb"}, "--login"},
        InvalidCase{"UnknownEdition", {"--edition", "legacy"}, "client or marvo"},
        InvalidCase{"UnknownDirection", {"--direction", "moon"}, "local, city, world or none"},
        InvalidCase{"DirectionForMarvo",
                    {"--direction", "city", "--edition", "marvo"},
                    "the marvo edition has no directions"},
        InvalidCase{"ConnectAtStartForClient",
                    {"--connect-at-start"},
                    "the client edition connects at start in a direction"},
        InvalidCase{"IndexNotANumber", {"--auto-connect", "world"}, "--auto-connect"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the terminal's answers go through besides the options' checks.
TEST(SettingsAnswersTest, TakesYesOrNoInEitherCase) {
    // On a bad answer, why is set to a fixed message. Unlike UdpSocket's parser, Address refuses a
    // three-part address, and Port drops leading zeros.
    std::string why;
    EXPECT_EQ(SettingsAnswers::YesOrNo("Y", why), true);
    EXPECT_EQ(SettingsAnswers::YesOrNo("no", why), false);
    for (const char* answer : {"", "yep", "1"}) {
        why.clear();
        EXPECT_EQ(SettingsAnswers::YesOrNo(answer, why), std::nullopt) << answer;
        EXPECT_EQ(why, "the answer is y or n");
    }
    EXPECT_EQ(SettingsAnswers::Port("00080", why), "80");
    EXPECT_EQ(SettingsAnswers::Address("10.0.0.1", why), "10.0.0.1");
    EXPECT_EQ(SettingsAnswers::Address("10.0.0", why), std::nullopt);
}

// The values land in cln.ini as the windows keep them; a password not given stays as stored.
class WriteSettingsApplyTest : public ::testing::Test {
protected:
    WriteSettingsOptions Options(const std::vector<std::string>& arguments) const {
        return WriteSettingsOptions::Parse(arguments);
    }

    // The writing object is confined to its own block, so the values checked afterwards come from
    // a fresh load of the saved file and not from memory.
    settings::SettingsValues Written(const WriteSettingsOptions& options,
                                     const std::optional<std::string>& password) const {
        {
            settings::SettingsValues values;
            values.StartupLoad(options.edition.settingsKeys, platform::VolumeSerial());
            options.ApplyTo(values, password);
            EXPECT_EQ(values.store.Save(), 0);
        }
        settings::SettingsValues read;
        read.StartupLoad(options.edition.settingsKeys, platform::VolumeSerial());
        return read;
    }

    testing_support::ScratchDirectory scratch_;
};

TEST_F(WriteSettingsApplyTest, StoresEveryValueAndKeepsAPasswordNotGiven) {
    using Keys = settings::SettingsValues;
    // A folder whose password was not to be kept, and whose login was another.
    WriteSettingsOptions options =
        Options({"--server", "10.1.2.3:5002", "--login", "alice", "--direction", "city"});
    // The first write stores the password "first". Setting kSavePasswordKey to "0" afterwards
    // stands for a folder whose password was not to be kept.
    settings::SettingsValues values = Written(options, "first");
    values.store.Set(Keys::kSavePasswordKey, "0");
    values.store.Save();

    options = Options(
        {"--server", "10.1.2.3:5002", "--login", "алиса", "--keep-conn", "--direction", "world"});
    // Writing with "secret" turns password saving back on. It also replaces the login with the
    // Windows-1251 bytes and stores direction world as index 2.
    values = Written(options, "secret");
    EXPECT_EQ(values.store.Get(Keys::kLoginKey), kCyrillicLogin);
    EXPECT_EQ(values.ReadPassword(), "secret");
    EXPECT_EQ(values.savePasswordOn, 1);
    EXPECT_EQ(values.serverIp, "10.1.2.3");
    EXPECT_EQ(values.portText, "5002");
    EXPECT_EQ(values.autoConnectOn, 1);
    EXPECT_EQ(values.autoConnectIndex, 2);
    EXPECT_EQ(values.keepConnOn, 1);

    options = Options({"--server", "10.1.2.3:5002", "--login", "alice"});
    // With no password given, the stored "secret" stays. But with no direction and no --keep-conn,
    // the connection at start is written as off with index "-1" and keep-conn as 0, rather than
    // kept as stored.
    values = Written(options, std::nullopt);
    EXPECT_EQ(values.ReadPassword(), "secret");
    EXPECT_EQ(values.autoConnectOn, 0);
    EXPECT_EQ(values.store.Get(Keys::kAutoConnectResKey), "-1");
    EXPECT_EQ(values.keepConnOn, 0);
}

// What was written where, in one line that never holds the password.
TEST(WriteSettingsOptionsTest, SaysWhatItWrote) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> password;
        std::string line;
    } cases[] = {
        {{"--server", "127.0.0.1:5001", "--login", "алиса", "--direction", "world"},
         "secret",
         "cln.ini written in /srv/access: server 127.0.0.1:5001, login алиса, direction world"},
        {{"--edition", "marvo", "--server", "10.0.0.1:7", "--login", "demo", "--connect-at-start",
          "--keep-conn"},
         std::nullopt,
         "cln.ini written in /srv/access: server 10.0.0.1:7, login demo, connection at start, "
         "keeps the connection"},
        {{"--server", "127.0.0.1:5001", "--login", ""},
         "",
         "cln.ini written in /srv/access: server 127.0.0.1:5001, no login, no connection at "
         "start, no password"},
    };
    // The line never holds the password. An empty password reads "no password", and a password not
    // given is not mentioned. An empty login reads "no login". A direction is named by its word,
    // marvo's start is "connection at start", and no direction reads "no connection at start".
    for (const auto& c : cases) {
        const WriteSettingsOptions options = WriteSettingsOptions::Parse(c.arguments);
        ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
        EXPECT_EQ(options.Summary("/srv/access", c.password), c.line);
    }
}

}  // namespace
