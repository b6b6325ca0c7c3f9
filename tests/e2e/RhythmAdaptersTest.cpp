/*
 * Drives one login against the emulated server through the two waiting loops the programs use,
 * Qt's event loop via RhythmDriver and a ppoll-based StopSignalWait, and checks that both record
 * the same sequence of wake-ups. Each wake-up becomes a Step that holds its cause and which
 * visible effects its outcome carried. A run stops once a step shows a message or an error, or
 * after kMostSteps steps. SetUp starts the server and writes the settings before either loop
 * builds its controller, and the test keeps a QCoreApplication alive for the Qt run.
 */
#include <QCoreApplication>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ServerProcess.h"
#include "access/AccessController.h"
#include "access/Editions.h"
#include "access/SessionRhythm.h"
#include "platform/Clock.h"
#include "support/ScratchDirectory.h"
#include "support/TestAccount.h"
#include "tools/access-session/StopSignalWait.h"
#include "ui/RhythmDriver.h"

namespace {

using control::SessionRhythm;
using Cause = SessionRhythm::Cause;
using e2e::ChildProcess;
using e2e::ServerProcess;

// What one wake-up did, as far as a front end shows it.
struct Step {
    Cause cause = Cause::Tick;
    bool faceTurned = false;
    bool figures = false;
    bool message = false;
    bool error = false;

    // Defaulted comparison lets EXPECT_EQ compare whole step sequences field by field.
    bool operator==(const Step&) const = default;
};

// gtest calls this to print a Step in failure messages; the names are indexed by the numeric value
// of Cause, so the array follows the enum's order.
void PrintTo(const Step& step, std::ostream* out) {
    const char* causes[] = {"tick", "key reply", "sleep news"};
    *out << causes[static_cast<int>(step.cause)] << (step.faceTurned ? " face" : "")
         << (step.figures ? " figures" : "") << (step.message ? " message" : "")
         << (step.error ? " error" : "");
}

// Keeps only whether each part of the outcome is present, not its contents, so the two runs
// compare by what happened rather than by the values shown.
Step StepOf(Cause cause, const control::TickOutcome& outcome) {
    return {.cause = cause,
            .faceTurned = outcome.faceTurned,
            .figures = outcome.figures.has_value(),
            .message = outcome.message.has_value(),
            .error = outcome.errorBox != control::ErrorBox::None};
}

// The scenario ends with the operator's message of the first statistics, or with a failure.
constexpr std::size_t kMostSteps = 8;

// An empty list is never ended, so both loops wait at least once; the size cap stops a run whose
// message or error never comes.
bool Ended(const std::vector<Step>& steps) {
    return !steps.empty() &&
           (steps.back().message || steps.back().error || steps.size() >= kMostSteps);
}

// One login to the emulator through each waiting loop of the programs: the window's, in Qt's
// event loop, and access-session's, with ppoll. Both must step the session alike.
class RhythmAdaptersTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.emplace(testing_support::ServerArguments(
            {"--balance", "1500", "--message", "Maintenance tonight"}));
        ASSERT_NE(server_->Port(), 0) << "the server did not announce its port";
        // Writes the settings in the working directory, pointing them at the port the server
        // announced.
        const auto written = ChildProcess::RunToEnd(
            {.program = ACCESS_WRITE_SETTINGS_PATH,
             .arguments = testing_support::SettingsArguments(server_->Port()),
             .workingDirectory = std::filesystem::current_path().string()});
        ASSERT_EQ(ChildProcess::ExitCode(written.status), 0) << written.err;
    }

    std::vector<Step> RunInQtLoop() {
        control::AccessController controller(control::Editions::Current(), platform::SystemClock());
        SessionRhythm rhythm(controller);
        ui::RhythmDriver driver(rhythm, nullptr);
        std::vector<Step> steps;
        // Each woke signal records a step; once the run has ended, stopping the driver and exiting
        // the loop lets exec return so the steps can be handed back.
        QObject::connect(&driver, &ui::RhythmDriver::woke,
                         [&](const control::TickOutcome& outcome, Cause cause) {
                             steps.push_back(StepOf(cause, outcome));
                             if (Ended(steps)) {
                                 driver.Stop();
                                 QCoreApplication::exit();
                             }
                         });
        // The login goes out before the driver is armed, so the key reply can be the first thing
        // it wakes for.
        controller.ConnectDirection(control::Direction::World, controller.loginData());
        driver.Arm();
        QCoreApplication::exec();
        return steps;
    }

    std::vector<Step> RunInPollLoop() {
        control::AccessController controller(control::Editions::Current(), platform::SystemClock());
        SessionRhythm rhythm(controller);
        access_session::StopSignalWait waiter;
        std::vector<Step> steps;
        controller.ConnectDirection(control::Direction::World, controller.loginData());
        while (!Ended(steps)) {
            // Blocks until the rhythm's next due time or an event arrives; an empty result ends
            // the run with the steps gathered so far.
            const std::optional<Cause> cause = waiter.WaitFor(rhythm.Next());
            if (!cause) {
                break;
            }
            steps.push_back(StepOf(*cause, rhythm.Wake(*cause)));
        }
        return steps;
    }

    testing_support::ScratchDirectory scratch_;
    std::optional<ServerProcess> server_;
};

TEST_F(RhythmAdaptersTest, BothLoopsStepTheSameLoginAlike) {
    // QCoreApplication keeps references to argc and argv, so they must stay alive in this scope
    // for as long as the application does.
    int argc = 1;
    char name[] = "rhythm";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // Both runs log in to the same server, one after the other.
    const std::vector<Step> polled = RunInPollLoop();
    const std::vector<Step> queued = RunInQtLoop();

    // The KeyReply is stepped the moment it arrives; the next tick sends the keep-alive and
    // the one after reads its statistics and message.
    const std::vector<Step> expected = {
        {.cause = Cause::KeyReply, .faceTurned = true},
        {.cause = Cause::Tick},
        {.cause = Cause::Tick, .figures = true, .message = true},
    };
    EXPECT_EQ(polled, expected);
    EXPECT_EQ(queued, expected);
}

}  // namespace
