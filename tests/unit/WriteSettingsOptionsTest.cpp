#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

using write_settings::WriteSettingsOptions;

TEST(WriteSettingsOptionsTest, ReadsEveryOption) {
    const WriteSettingsOptions options = WriteSettingsOptions::Parse(
        {"--login", "demo", "--password", "pa:ss", "--server", "10.1.2.3:05001", "--auto-connect",
         "-7", "--keep-conn", "--legacy"});
    ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
    EXPECT_EQ(options.login, "demo");
    EXPECT_EQ(options.password, "pa:ss");
    EXPECT_EQ(options.serverIp, "10.1.2.3");
    EXPECT_EQ(options.portText, "5001");
    EXPECT_EQ(options.autoConnectIndex, -7);
    EXPECT_TRUE(options.keepConn);
    EXPECT_TRUE(options.legacy);
}

TEST(WriteSettingsOptionsTest, RequiredOptionsAloneConnectOnlyWhenAsked) {
    const WriteSettingsOptions options = WriteSettingsOptions::Parse(
        {"--login", "", "--password", "", "--server", "127.0.0.1:5001"});
    ASSERT_EQ(options.outcome, WriteSettingsOptions::Outcome::Write) << options.error;
    EXPECT_FALSE(options.autoConnectIndex);
    EXPECT_FALSE(options.keepConn || options.legacy);
}

// Options are read in order up to --help: a bad one before it counts, one after it does not.
TEST(WriteSettingsOptionsTest, HelpEndsTheReading) {
    EXPECT_EQ(WriteSettingsOptions::Parse({"--keep-conn", "--help", "--bogus"}).outcome,
              WriteSettingsOptions::Outcome::Help);
    EXPECT_EQ(WriteSettingsOptions::Parse({"--bogus", "--help"}).outcome,
              WriteSettingsOptions::Outcome::Invalid);
}

struct InvalidCase {
    const char* name;
    std::vector<std::string> arguments;

    friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class InvalidWriteSettingsTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidWriteSettingsTest, IsRejected) {
    const WriteSettingsOptions options = WriteSettingsOptions::Parse(GetParam().arguments);
    EXPECT_EQ(options.outcome, WriteSettingsOptions::Outcome::Invalid);
    EXPECT_FALSE(options.error.empty());
}

const std::vector<std::string> kAccount{"--login", "demo", "--password", "demo"};

std::vector<std::string> WithAccount(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kAccount.begin(), kAccount.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidWriteSettingsTest,
    ::testing::Values(InvalidCase{"NoServer", kAccount},
                      InvalidCase{"NoPassword", {"--login", "demo", "--server", "127.0.0.1:5001"}},
                      InvalidCase{"MissingValue", WithAccount({"--server"})},
                      InvalidCase{"UnknownOption",
                                  WithAccount({"--server", "127.0.0.1:1", "--verbose"})},
                      InvalidCase{"ServerWithoutPort", WithAccount({"--server", "127.0.0.1"})},
                      InvalidCase{"ServerHostName", WithAccount({"--server", "localhost:5001"})},
                      InvalidCase{"PortZero", WithAccount({"--server", "127.0.0.1:0"})},
                      InvalidCase{"PortTooBig", WithAccount({"--server", "127.0.0.1:65536"})},
                      InvalidCase{"IndexNotANumber", WithAccount({"--server", "127.0.0.1:1",
                                                                  "--auto-connect", "world"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
