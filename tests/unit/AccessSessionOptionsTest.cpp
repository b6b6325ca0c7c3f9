/*
 * Checks SessionOptions::Parse against a table of command lines, and checks the exact text
 * EventPrinter writes. Each OptionsCase gives the arguments and the outcome Parse should reach,
 * and only cases that reach Run have their parsed fields compared. The printer tests send events
 * into TextOut buffers, with a clock that always returns zero, and compare the whole text written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/AccessController.h"
#include "tools/access-session/EventPrinter.h"
#include "tools/access-session/SessionOptions.h"
#include "tools/common/TextOut.h"

namespace {

using access_session::EventPrinter;
using access_session::SessionOptions;
using control::AccessController;

// One command line and what Parse should give for it; program, direction, once and json are
// compared only when the outcome is Run, so Invalid and Help cases leave them at their defaults.
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    SessionOptions::Outcome outcome;
    std::string program = {};
    std::optional<control::Direction> direction = {};
    bool once = false;
    bool json = false;
};

// Cases are named in test listings by their names, not their bytes.
void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << c.name;
}

class SessionOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(SessionOptionsTest, ReadsTheCommandLine) {
    const OptionsCase& c = GetParam();
    const SessionOptions options = SessionOptions::Parse(c.arguments);
    // On a wrong outcome, the parser's error text is printed with the failure, which shows why a
    // line was refused or accepted.
    EXPECT_EQ(options.outcome, c.outcome) << options.error;
    // Help and Invalid stop here because their remaining fields carry no expected values.
    if (c.outcome != SessionOptions::Outcome::Run) {
        return;
    }
    EXPECT_EQ(options.edition.program, c.program);
    EXPECT_EQ(options.direction, c.direction);
    EXPECT_EQ(options.once, c.once);
    EXPECT_EQ(options.json, c.json);
}

using Outcome = SessionOptions::Outcome;

// Each case's name becomes its test name, so names must stay unique and be usable as identifiers.
// "everything" passes --dir without checking where it goes, "help" puts --help after --once to
// show it still wins, and "legacy_direction" shows that --direction is refused together with the
// marvo edition.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SessionOptionsTest,
    testing::Values(
        OptionsCase{"defaults", {}, Outcome::Run, "client", std::nullopt, false, false},
        OptionsCase{"everything",
                    {"--dir", "/srv", "--direction", "world", "--once", "--json"},
                    Outcome::Run,
                    "client",
                    control::Direction::World,
                    true,
                    true},
        OptionsCase{
            "legacy", {"--edition", "marvo"}, Outcome::Run, "marvo", std::nullopt, false, false},
        OptionsCase{"unknown_edition", {"--edition", "other"}, Outcome::Invalid},
        OptionsCase{"unknown_direction", {"--direction", "moon"}, Outcome::Invalid},
        OptionsCase{
            "legacy_direction", {"--edition", "marvo", "--direction", "local"}, Outcome::Invalid},
        OptionsCase{"missing_value", {"--dir"}, Outcome::Invalid},
        OptionsCase{"unknown_option", {"--forever"}, Outcome::Invalid},
        OptionsCase{"help", {"--once", "--help"}, Outcome::Help}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// Words: a message from the server stays on one line whatever it holds.
TEST(EventPrinterTest, WordsKeepOneLinePerEvent) {
    tools::TextOut out;
    tools::TextOut diagnostics;
    EventPrinter printer({out, diagnostics}, false, [] { return std::int64_t{0}; });
    // The CR and the LF each become a space, which is why the expected line holds two spaces
    // between first and second; Final(0) adds nothing to out.
    printer.Message({.time = 12, .text = "first\r\nsecond"}, "00:00:12 01/01/2026");
    printer.State("logging-in", "world");
    printer.Final(0);
    EXPECT_EQ(out.text(),
              "message at 00:00:12 01/01/2026: first  second\n"
              "logging in (world)\n");
}

// Under the journal each line carries its priority: errors at err, a lost connection at
// warning, the rest at info; the program's own failures too.
TEST(EventPrinterTest, JournalLinesCarryTheirPriority) {
    tools::TextOut out;
    tools::TextOut diagnostics;
    // With the two trailing flags set, each line gets a <n> prefix; Error writes to out with an
    // "error: " prefix, while Fail writes only to diagnostics.
    EventPrinter printer({out, diagnostics, true, true}, false, [] { return std::int64_t{0}; });
    printer.State("access-granted");
    printer.State("connection-lost");
    printer.Error("bad-login", "wrong");
    printer.Fail("busy", "client (process 1) already runs the session of .");
    EXPECT_EQ(out.text(), "<6>access granted\n<4>connection lost\n<3>error: wrong\n");
    EXPECT_EQ(diagnostics.text(), "<3>client (process 1) already runs the session of .\n");
}

}  // namespace
