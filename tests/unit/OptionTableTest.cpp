/*
 * Drives OptionTable::Read through a table holding one option of each kind, every one writing into
 * a field of the fixture's taken_. A parameterized suite checks the outcome and the exact error
 * text for one command line per case. Two fixture tests check the stored values and the wording
 * for missing required options. Each Table call builds a fresh table over the same taken_, so the
 * values from a Read stay visible to the test that made it.
 */
#include "tools/common/OptionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tools::OptionTable;

// What a table of every kind of option made of the command line.
struct Taken {
    std::string name;
    std::optional<std::string> note;
    std::int32_t count = 0;
    std::optional<std::uint16_t> level;
    bool quiet = false;
};

// One command line with the outcome and the exact error text Read must give for it; label names
// the case in test output.
struct ReadingCase {
    const char* label;
    std::vector<std::string> arguments;
    OptionTable::Outcome outcome;
    std::string error;

    // gtest calls PrintTo for the parameter, so a failing case prints its label instead of a dump
    // of the struct.
    friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.label; }
};

class OptionTableTest : public ::testing::TestWithParam<ReadingCase> {
protected:
    // The level option accepts only 1 to 9, and range errors quote its description string;
    // required lists the names of options that must be given.
    OptionTable Table(std::vector<std::string> required) {
        return OptionTable(
            {OptionTable::Text("--name", taken_.name), OptionTable::Text("--note", taken_.note),
             OptionTable::Integer<std::int32_t>("--count", "a count", taken_.count),
             OptionTable::Integer<std::uint16_t>("--level", "a level from 1 to 9", taken_.level, 1,
                                                 9),
             OptionTable::Flag("--quiet", taken_.quiet)},
            std::move(required));
    }

    Taken taken_;
};

TEST_P(OptionTableTest, ReadsTheCommandLine) {
    // No option is required here, so Empty proceeds; the required options are covered by
    // NamesEveryRequiredOption.
    const OptionTable::Reading reading = Table({}).Read(GetParam().arguments);
    EXPECT_EQ(reading.outcome, GetParam().outcome);
    EXPECT_EQ(reading.error, GetParam().error);
}

using Outcome = OptionTable::Outcome;

// Each error names the option, and the value with what was expected instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTableTest,
    ::testing::Values(
        ReadingCase{"Empty", {}, Outcome::Proceed, ""},
        ReadingCase{"HelpAlone", {"--help"}, Outcome::Help, ""},
        ReadingCase{"ShortHelp", {"--quiet", "-h"}, Outcome::Help, ""},
        ReadingCase{"Version", {"--version", "--bogus"}, Outcome::Version, ""},
        ReadingCase{"HelpBeforeBadOption", {"--quiet", "--help", "--bogus"}, Outcome::Help, ""},
        ReadingCase{
            "BadOptionBeforeHelp", {"--x", "--help"}, Outcome::Invalid, "unknown option --x"},
        ReadingCase{"HelpAsAValue", {"--name", "--help"}, Outcome::Proceed, ""},
        ReadingCase{"MissingValue", {"--count"}, Outcome::Invalid, "--count needs a value"},
        ReadingCase{"BadNumber",
                    {"--count", "1x"},
                    Outcome::Invalid,
                    "--count: cannot use \"1x\", expected a count"},
        ReadingCase{"BelowRange",
                    {"--level", "0"},
                    Outcome::Invalid,
                    "--level: cannot use \"0\", expected a level from 1 to 9"},
        ReadingCase{"AboveRange",
                    {"--level", "10"},
                    Outcome::Invalid,
                    "--level: cannot use \"10\", expected a level from 1 to 9"},
        ReadingCase{"FlagTakesNoValue", {"--quiet", "x"}, Outcome::Invalid, "unknown option x"}),
    [](const auto& info) { return std::string(info.param.label); });

// An empty --note value still engages the optional, a negative count is accepted for the signed
// type, and a colon in --name is kept as text.
TEST_F(OptionTableTest, StoresEveryKindOfValue) {
    const OptionTable::Reading reading =
        Table({}).Read({"--name", "a:b", "--note", "", "--count", "-7", "--level", "9", "--quiet"});
    ASSERT_EQ(reading.outcome, Outcome::Proceed) << reading.error;
    EXPECT_EQ(taken_.name, "a:b");
    EXPECT_EQ(taken_.note, "");
    EXPECT_EQ(taken_.count, -7);
    EXPECT_EQ(taken_.level, 9);
    EXPECT_TRUE(taken_.quiet);
}

// An empty value counts as given. Once any required option is missing, the error names every
// required option, joined with commas and a final "and", as the last call shows: --note is given
// there but still listed.
TEST_F(OptionTableTest, NamesEveryRequiredOption) {
    EXPECT_EQ(Table({"--name"}).Read({"--count", "1"}).error, "--name is required");
    EXPECT_EQ(Table({"--name"}).Read({"--name", ""}).outcome, Outcome::Proceed);
    EXPECT_EQ(Table({"--name", "--count"}).Read({}).error, "--name and --count are required");
    EXPECT_EQ(Table({"--name", "--note", "--count"}).Read({"--note", "n"}).error,
              "--name, --note and --count are required");
}

}  // namespace
