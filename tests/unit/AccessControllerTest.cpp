/*
 * Google Test cases for AccessController, run against a served test directory. Harness builds a
 * controller from that directory's stored settings, its wall clock, a boot clock the test moves
 * itself, and a fake sleep monitor, and it serves the server's side before and after each tick.
 * The tests cover logins by direction, by menu and at start, failed logins, keep-connection
 * retries, clock jumps and sleep events. They check directions in use, session state, the settings
 * and history files, the status document, figures and messages. Server behaviour is chosen by
 * option lists passed to ServedDirectory. SessionRhythm is checked last against the same harness.
 */
#include "access/AccessController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "access/Editions.h"
#include "access/SessionRhythm.h"
#include "support/ScratchDirectory.h"
#include "support/ServedDirectory.h"
#include "support/TestData.h"

namespace {

using control::AccessController;
using control::DirectionSet;
using control::ErrorBox;
using control::TickOutcome;
using session::SessionClient;
using session::SessionState;
using testing_support::Occurrences;
using testing_support::ScratchDirectory;
using testing_support::StoredSettings;

// The default-constructed set, expected whenever no direction is in use, for example before any
// login or after a logout.
constexpr DirectionSet kAllOpen{};

// Dereferences the optional from Read, so cln.ini must exist when this is called.
bool FileHas(const std::string& text) {
    return ScratchDirectory::Read("cln.ini")->find(text) != std::string::npos;
}

// The news of the machine's sleep as the test gives it, and whether the sleep is held back.
class FakeSleepMonitor : public platform::SleepMonitor {
public:
    // No descriptor and no wish to process: events reach the controller only when it calls
    // Process, such as through ProcessSleepEvents.
    int descriptor() const override { return -1; }
    bool wantsProcessing() const override { return false; }
    // Hands over the queued events and empties the queue, so each event is delivered once.
    std::vector<Event> Process() override { return std::exchange(pending, {}); }
    // Records the controller's last request, which the sleep tests read through held.
    void HoldSleep(bool hold) override { held = hold; }

    std::vector<Event> pending;
    bool held = false;
};

// A controller in a served directory; the test drives every tick and keeps what each said.
// Besides the wall clock it has a boot clock of its own, which moves only when told.
class Harness : public testing_support::ServedDirectory {
public:
    // The wall clock comes from ServedDirectory and the boot clock reads bootNow through this.
    // sleep is declared before controller, so its nullptr initializer runs first and the pointer
    // set inside MonitorForTest survives. Declared after controller, it would be reset to nullptr.
    explicit Harness(const control::EditionRules& rules = control::Editions::Current(),
                     const StoredSettings& stored = {},
                     const std::vector<std::string>& serverOptions = {})
        : ServedDirectory(stored, serverOptions),
          controller(
              rules, Clock(), [this] { return bootNow; }, MonitorForTest()) {}

    // Both clocks move on.
    void Pass(std::int64_t seconds) {
        // Moving both clocks together is a normal pause. Tests that move only now, or only
        // bootNow, simulate a jump.
        now += seconds;
        bootNow += seconds;
    }

    // Serving before the tick answers requests already sent. Serving after it answers what the
    // tick sent, ready for the next tick. Each outcome is kept in outcomes.
    TickOutcome Tick() {
        Serve();
        outcomes.push_back(controller.Tick());
        Serve();
        return outcomes.back();
    }

    // Logs in with what the user typed (in the direction, where the edition has
    // directions) and lets the first statistics arrive.
    void LogIn(control::Direction direction = control::Direction::Local) {
        // Editions without directions log in through Connect instead.
        if (controller.edition().hasDirections) {
            controller.ConnectDirection(direction, Typed());
        } else {
            controller.Connect(Typed());
        }
        // The first tick must grant access. Two more bring the first statistics, after which the
        // session waits for its interval.
        Tick();
        ASSERT_TRUE(controller.connected());
        Tick();
        Tick();
        ASSERT_EQ(controller.sessionState(), SessionState::WaitInterval);
    }

    // Ticks until access is gone, the server having stopped answering.
    void LoseAccess() {
        // Gives up after 20 keep-alive intervals and then fails if access is still held.
        for (int tick = 0; tick < 20 && controller.connected(); ++tick) {
            Pass(SessionClient::kKeepAliveInterval);
            Tick();
        }
        ASSERT_FALSE(controller.connected());
    }

    // The login boxes as they were filled at start, untouched by the user.
    control::LoginData Typed() const { return controller.loginData(); }

    // Starts at 0 and moves only through Pass or direct writes, independent of the wall clock.
    std::int64_t bootNow = 0;
    // Does not own the monitor. It points at the monitor the controller owns and lives as long as
    // the controller.
    FakeSleepMonitor* sleep = nullptr;
    AccessController controller;
    // One entry per Harness::Tick, in order. Calls to controller.Tick made directly bypass it.
    std::vector<TickOutcome> outcomes;

private:
    std::unique_ptr<platform::SleepMonitor> MonitorForTest() {
        auto monitor = std::make_unique<FakeSleepMonitor>();
        sleep = monitor.get();
        return monitor;
    }
};

// With default stored settings, ConnectAtStart sends nothing and uses no direction. The figures
// read "0.0" before any statistics arrive.
TEST(AccessControllerTest, StartsFromTheStoredLoginWithoutConnecting) {
    Harness harness;
    EXPECT_EQ(harness.controller.loginData().login, testing_support::kLogin);
    EXPECT_EQ(harness.controller.loginData().password, testing_support::kPassword);
    EXPECT_EQ(harness.controller.balanceText(), "0.0");
    EXPECT_EQ(harness.controller.quotaText(), "0.0");
    harness.controller.ConnectAtStart();
    EXPECT_FALSE(harness.Serve());
    EXPECT_EQ(harness.controller.directions(), kAllOpen);
    EXPECT_FALSE(harness.controller.connected());
}

// name labels the case, index is the stored AutoConnectRes text, and direction and open are the
// expected results.
struct StartCase {
    const char* name;
    const char* index;
    control::Direction direction;
    DirectionSet open;
};

// Cases are named in test listings by their names, not their bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectAtStartTest : public testing::TestWithParam<StartCase> {};

// With automatic connection on, index "0", "1" and "2" pick Local, City and World. "-1" and "7"
// leave the direction unchosen with all directions open. The request sent is 32 bytes long and
// carries the chosen direction's code.
TEST_P(ConnectAtStartTest, LogsInInTheStoredDirection) {
    const StartCase& c = GetParam();
    Harness harness(control::Editions::Current(), {.autoConnect = "1", .autoConnectRes = c.index});
    harness.controller.ConnectAtStart();
    EXPECT_EQ(harness.controller.direction(), c.direction);
    EXPECT_EQ(harness.controller.directions(), c.open);
    harness.Tick();
    EXPECT_TRUE(harness.Logged("in AccessRequest length=32 peer=127.0.0.1"));
    EXPECT_TRUE(
        harness.Logged("direction=" + std::to_string(control::Directions::Of(c.direction).code)));
}

// The last argument names each instance by its name field, so listings read "none", "local" and so
// on.
INSTANTIATE_TEST_SUITE_P(
    Indexes, ConnectAtStartTest,
    testing::Values(StartCase{"none", "-1", control::Direction::Unchosen, kAllOpen},
                    StartCase{"local", "0", control::Direction::Local,
                              DirectionSet::AllBut(control::Direction::Local)},
                    StartCase{"city", "1", control::Direction::City,
                              DirectionSet::AllBut(control::Direction::City)},
                    StartCase{"world", "2", control::Direction::World,
                              DirectionSet::AllBut(control::Direction::World)},
                    StartCase{"other", "7", control::Direction::Unchosen, kAllOpen}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// ConnectDirection writes the login line and waits for the key reply. The first tick's reply turns
// the face, meaning access is granted.
TEST(AccessControllerTest, DirectionCommandsLogInAndSwitch) {
    Harness harness;
    AccessController& controller = harness.controller;
    controller.ConnectDirection(control::Direction::City, harness.Typed());
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);
    EXPECT_EQ(controller.directions(), (DirectionSet::AllBut(control::Direction::City)));
    EXPECT_TRUE(FileHas(testing_support::LoginLine()));
    EXPECT_TRUE(harness.Tick().faceTurned);
    EXPECT_TRUE(controller.connected());
    harness.Tick();
    harness.Tick();

    // The direction in use: nothing is sent or written.
    ScratchDirectory::Write("cln.ini", "untouched");
    controller.ConnectDirection(control::Direction::City, harness.Typed());
    EXPECT_FALSE(harness.Serve());
    EXPECT_EQ(*ScratchDirectory::Read("cln.ini"), "untouched");

    // Another direction: log out, store, log in again.
    controller.ConnectDirection(control::Direction::World, harness.Typed());
    EXPECT_EQ(controller.directions(), (DirectionSet::AllBut(control::Direction::World)));
    // The switch rewrites the settings file at once. The next tick shows a logout followed by a
    // login with the new direction's code.
    EXPECT_TRUE(FileHas("IP = 127.0.0.1\r\n"));
    harness.Tick();
    EXPECT_TRUE(harness.Logged("in Logout length=24"));
    EXPECT_TRUE(harness.Logged("direction=20"));
    EXPECT_TRUE(harness.controller.connected());
}

// A second choice before the key reply replaces the first, so only the later choice's code is ever
// sent.
TEST(AccessControllerTest, ADirectionWhileLoggingInReplacesTheDirection) {
    Harness harness;
    harness.controller.ConnectDirection(control::Direction::Local, harness.Typed());
    harness.controller.ConnectDirection(control::Direction::World, harness.Typed());
    EXPECT_EQ(harness.controller.directions(), (DirectionSet::AllBut(control::Direction::World)));
    harness.Tick();
    EXPECT_TRUE(harness.Logged("direction=20"));
    EXPECT_FALSE(harness.Logged("direction=18"));
}

// Before access, DisconnectIfGranted changes nothing and the login goes on. Once granted, it frees
// the directions and sends a logout. The following tick turns the face without counting as lost
// access, since the user asked for it.
TEST(AccessControllerTest, TheDisconnectButtonActsOnlyWithAccess) {
    Harness harness;
    AccessController& controller = harness.controller;
    controller.ConnectDirection(control::Direction::Local, harness.Typed());
    controller.DisconnectIfGranted();
    EXPECT_EQ(controller.directions(), (DirectionSet::AllBut(control::Direction::Local)));
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);

    harness.Tick();
    harness.Tick();
    controller.DisconnectIfGranted();
    EXPECT_EQ(controller.directions(), kAllOpen);
    harness.Serve();
    EXPECT_TRUE(harness.Logged("in Logout length=24"));
    const TickOutcome outcome = harness.Tick();
    EXPECT_TRUE(outcome.faceTurned);
    EXPECT_FALSE(outcome.accessLost);
    EXPECT_FALSE(controller.connected());
}

// Disconnect after a granted login goes straight to Idle. The menu's Connect reuses the last
// direction, World, and writes the login line again.
TEST(AccessControllerTest, TheMenuConnectsInTheLastDirectionAndDisconnects) {
    Harness harness;
    AccessController& controller = harness.controller;
    harness.LogIn(control::Direction::World);
    controller.Disconnect();
    EXPECT_EQ(controller.directions(), kAllOpen);
    EXPECT_EQ(harness.controller.sessionState(), SessionState::Idle);

    ScratchDirectory::Write("cln.ini", "");
    controller.Connect(harness.Typed());
    EXPECT_EQ(controller.directions(), (DirectionSet::AllBut(control::Direction::World)));
    EXPECT_TRUE(FileHas(testing_support::LoginLine()));

    // Before the key reply is read access is not granted: the menu sends nothing, and the
    // login goes on.
    controller.Disconnect();
    EXPECT_EQ(controller.directions(), kAllOpen);
    harness.Tick();
    EXPECT_TRUE(harness.controller.connected());
}

// With no direction ever chosen, the request carries the code logged for an unchosen direction and
// blocks none.
TEST(AccessControllerTest, TheMenuBeforeAnyChoiceAsksForTheUnchosenDirection) {
    Harness harness;
    harness.controller.Connect(harness.Typed());
    harness.Tick();
    EXPECT_TRUE(harness.Logged("direction=17"));
    EXPECT_EQ(harness.controller.directions(), kAllOpen);
}

// Close with no session sends nothing. After a granted login it sends a 24-byte logout.
TEST(AccessControllerTest, ClosingLogsOutOnlyAGrantedSession) {
    Harness harness;
    harness.controller.Close();
    EXPECT_FALSE(harness.Serve());
    harness.LogIn();
    harness.controller.Close();
    harness.Serve();
    EXPECT_TRUE(harness.Logged("in Logout length=24"));
}

// password is stored as the login's password, serverOptions configure the server, wait is
// wall-clock seconds added before the tick, and box and code are the expected error box and status
// code.
struct FailureCase {
    const char* name;
    std::string password;
    std::vector<std::string> serverOptions;
    std::int64_t wait;
    ErrorBox box;
    std::string code;
};

// Cases are named in test listings by their names, not their bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedLoginTest : public testing::TestWithParam<FailureCase> {};

// The box is the front end's; the directions stay as the command left them until it is closed.
TEST_P(FailedLoginTest, IsToldAndKeepsTheDirectionsUntilTheBoxCloses) {
    const FailureCase& c = GetParam();
    Harness harness(control::Editions::Current(), {.password = c.password}, c.serverOptions);
    harness.controller.ConnectDirection(control::Direction::City, harness.Typed());
    // Only the wall clock moves. For "silent" this passes the key-reply timeout by one second.
    harness.now += c.wait;
    const TickOutcome outcome = harness.Tick();
    EXPECT_EQ(outcome.errorBox, c.box);
    EXPECT_FALSE(outcome.faceTurned);
    // Programs that ask are told it too, by a code of their own.
    const control::SessionStatus status = harness.controller.Status();
    ASSERT_TRUE(status.lastError.has_value());
    EXPECT_EQ(status.lastError->code, c.code);
    // The error is stamped with the wall-clock time of the tick that found it.
    EXPECT_EQ(status.lastError->time, harness.now);
    EXPECT_EQ(status.state, "logged-out");
    EXPECT_EQ(harness.controller.directions(), (DirectionSet::AllBut(control::Direction::City)));
    harness.controller.ErrorBoxClosed();
    EXPECT_EQ(harness.controller.directions(), kAllOpen);
}

// A silent server gives NoAnswer once the timeout has passed. A wrong password is answered at once
// and gives BadLogin.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedLoginTest,
    testing::Values(FailureCase{"silent",
                                testing_support::kPassword,
                                {"--silent"},
                                SessionClient::kKeyReplyTimeout + 1,
                                ErrorBox::NoAnswer,
                                "no-answer"},
                    FailureCase{"wrong_password", "wrong", {}, 0, ErrorBox::BadLogin, "bad-login"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// With KeepConn on, nothing is sent after exactly kRetryDelay. One second later a login starts
// with no direction chosen, so the delay must be strictly exceeded.
TEST(AccessControllerTest, KeepConnRestartsAfterMoreThanThirtySeconds) {
    Harness harness(control::Editions::Current(), {.keepConn = "1"});
    harness.now += AccessController::kRetryDelay;
    harness.Tick();
    EXPECT_FALSE(harness.Serve());
    harness.now += 1;
    harness.Tick();
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);
    EXPECT_EQ(harness.controller.directions(), kAllOpen);
}

// 31 seconds after start but only 11 after the Disconnect, nothing starts, so the delay counts
// from the Disconnect. 31 seconds after the Disconnect, the login starts.
TEST(AccessControllerTest, ADisconnectWithoutAccessRestartsTheRetryDelay) {
    Harness harness(control::Editions::Legacy(), {.keepConn = "1"});
    harness.now += 20;
    harness.controller.Disconnect();
    EXPECT_FALSE(harness.Serve());
    harness.now += 11;
    harness.Tick();
    EXPECT_EQ(harness.controller.sessionState(), SessionState::Idle);
    harness.now += 20;
    harness.Tick();
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);
}

// "--stop-after 1" makes the server stop answering after one reply. Losing access this way never
// raises a box: the last outcome turns the face and marks access lost, and the status records
// "lost" with its text.
TEST(AccessControllerTest, LostAccessTurnsTheFaceWithoutABoxAndOpensTheDirections) {
    Harness harness(control::Editions::Current(), {}, {"--stop-after", "1"});
    harness.LogIn(control::Direction::World);
    harness.LoseAccess();
    const TickOutcome& last = harness.outcomes.back();
    EXPECT_TRUE(last.faceTurned);
    EXPECT_TRUE(last.accessLost);
    for (const TickOutcome& outcome : harness.outcomes) {
        EXPECT_EQ(outcome.errorBox, ErrorBox::None);
    }
    EXPECT_EQ(harness.controller.directions(), kAllOpen);
    const control::SessionStatus status = harness.controller.Status();
    ASSERT_TRUE(status.lastError.has_value());
    EXPECT_EQ(status.lastError->code, "lost");
    EXPECT_EQ(status.lastError->text, "Соединение с сервером потеряно.");
}

// The boot clock's gap between two ticks, when the machine slept or the process was stopped;
// the wall clock may move by another amount, or not at all.
struct JumpCase {
    const char* name;
    std::int64_t bootGap;
    std::int64_t wallGap;
    std::string keepConn;
    bool lost;
};

class ClockJumpTest : public testing::TestWithParam<JumpCase> {};

// A boot-clock gap of exactly the keep-alive interval keeps the session. Any longer gap loses it
// even when the wall clock moved only one second, so the boot clock decides. A restart follows
// only with KeepConn "1".
TEST_P(ClockJumpTest, AGrantedSessionIsLostAtOnceAndRestartedOnTheSameTick) {
    const JumpCase& c = GetParam();
    Harness harness(control::Editions::Current(), {.keepConn = c.keepConn});
    harness.LogIn(control::Direction::World);
    harness.bootNow += c.bootGap;
    harness.now += c.wallGap;
    const TickOutcome outcome = harness.Tick();
    EXPECT_EQ(outcome.errorBox, ErrorBox::None);
    EXPECT_EQ(harness.controller.connected(), !c.lost);
    EXPECT_EQ(outcome.accessLost, c.lost);
    const bool restarted = c.lost && c.keepConn == "1";
    EXPECT_EQ(outcome.restarted, restarted);
    EXPECT_EQ(harness.controller.sessionState() == SessionState::WaitKeyReply, restarted);
    // Lost as when the server stops answering: nothing is sent to say so.
    EXPECT_FALSE(harness.Logged("in Logout"));
}

INSTANTIATE_TEST_SUITE_P(
    AccessControllerTest, ClockJumpTest,
    testing::Values(JumpCase{"a_tick_as_late_as_the_interval", SessionClient::kKeepAliveInterval,
                             SessionClient::kKeepAliveInterval, "1", false},
                    JumpCase{"a_sleep_without_keep_conn", 3600, 3600, "0", true},
                    JumpCase{"a_sleep_with_keep_conn", 3600, 3600, "1", true},
                    JumpCase{"a_stop_the_wall_clock_hardly_saw",
                             SessionClient::kKeepAliveInterval + 1, 1, "1", true}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST(AccessControllerTest, ASleepLogsOutAndTheWakingLogsInAgainInTheSameDirection) {
    using Event = platform::SleepMonitor::Event;
    Harness harness(control::Editions::Current(), {.keepConn = "1"});
    // Without access there is nothing to do about a sleep.
    harness.sleep->pending = {Event::Sleeping, Event::Resumed};
    // Without access, the events are reported but nothing logs out or in, and sleep is not held.
    TickOutcome outcome = harness.controller.ProcessSleepEvents();
    EXPECT_TRUE(outcome.sleep.sleeping && outcome.sleep.resumed);
    EXPECT_FALSE(outcome.sleep.loggedOut || outcome.sleep.loggingIn);
    EXPECT_FALSE(harness.sleep->held);

    harness.LogIn(control::Direction::World);
    // Once access is granted, the controller holds off sleep so it can log out first.
    EXPECT_TRUE(harness.sleep->held);
    harness.sleep->pending = {Event::Sleeping};
    // Sleeping logs out at once, turns the face without counting as lost access, and releases the
    // hold.
    outcome = harness.controller.ProcessSleepEvents();
    EXPECT_TRUE(outcome.sleep.sleeping && outcome.sleep.loggedOut);
    EXPECT_TRUE(outcome.faceTurned);
    EXPECT_FALSE(outcome.accessLost);
    EXPECT_FALSE(harness.controller.connected());
    EXPECT_FALSE(harness.sleep->held);
    harness.Serve();
    EXPECT_TRUE(harness.Logged("in Logout length=24"));

    // Until the waking nothing starts by itself, however long the wall clock says it was.
    harness.now += AccessController::kRetryDelay + 1;
    harness.bootNow += 1;
    EXPECT_FALSE(harness.Tick().restarted);
    EXPECT_EQ(harness.controller.sessionState(), SessionState::Idle);

    // Resumed logs in again in the stored direction, World. The log then shows World's code twice,
    // once per login, and sleep is held again.
    harness.sleep->pending = {Event::Resumed};
    outcome = harness.controller.ProcessSleepEvents();
    EXPECT_TRUE(outcome.sleep.resumed && outcome.sleep.loggingIn);
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);
    EXPECT_EQ(harness.controller.directions(), DirectionSet::AllBut(control::Direction::World));
    harness.Serve();
    harness.Tick();
    EXPECT_TRUE(harness.controller.connected());
    EXPECT_EQ(Occurrences(harness.Log(), "direction=20"), 2U);
    EXPECT_TRUE(harness.sleep->held);
}

// Here the tick sees the one-hour jump itself and reports the waking with a new login. The
// monitor's Resumed arriving later is not counted again, so only two key requests appear in total.
TEST(AccessControllerTest, AWakingTheClockSeesFirstLogsInAgainOnlyOnce) {
    using Event = platform::SleepMonitor::Event;
    Harness harness;
    harness.LogIn(control::Direction::World);
    harness.sleep->pending = {Event::Sleeping};
    harness.controller.ProcessSleepEvents();
    harness.Pass(3600);
    TickOutcome outcome = harness.Tick();
    EXPECT_TRUE(outcome.sleep.resumed && outcome.sleep.loggingIn);
    harness.Tick();
    EXPECT_TRUE(harness.controller.connected());
    // The login manager's news of the waking, late, changes nothing.
    harness.sleep->pending = {Event::Resumed};
    outcome = harness.controller.ProcessSleepEvents();
    EXPECT_FALSE(outcome.sleep.resumed);
    harness.Tick();
    EXPECT_EQ(Occurrences(harness.Log(), "in KeyRequest"), 2U);
}

// controller.Tick is called directly, skipping Serve, so no reply arrives. The first login after
// waking times out with no box, reports sleep.noAnswer, and goes Idle with all directions open. A
// later login the user starts gets the NoAnswer box.
TEST(AccessControllerTest, OnlyTheFirstLoginAfterTheWakingFailsWithoutABox) {
    using Event = platform::SleepMonitor::Event;
    Harness harness;
    harness.LogIn();
    harness.sleep->pending = {Event::Sleeping, Event::Resumed};
    ASSERT_TRUE(harness.controller.ProcessSleepEvents().sleep.loggingIn);
    // The network is not back: nothing is served.
    harness.Pass(SessionClient::kKeyReplyTimeout + 1);
    TickOutcome outcome = harness.controller.Tick();
    EXPECT_EQ(outcome.errorBox, ErrorBox::None);
    EXPECT_TRUE(outcome.sleep.noAnswer);
    EXPECT_EQ(harness.controller.sessionState(), SessionState::Idle);
    EXPECT_EQ(harness.controller.directions(), kAllOpen);

    harness.controller.ConnectDirection(control::Direction::Local, harness.Typed());
    harness.Pass(SessionClient::kKeyReplyTimeout + 1);
    outcome = harness.controller.Tick();
    EXPECT_EQ(outcome.errorBox, ErrorBox::NoAnswer);
    EXPECT_FALSE(outcome.sleep.noAnswer);
}

// Balance -500 thousandths shows as "-0.500", and quota 0 as "0.00 (M)". A class with an empty
// name shows as "traffic 7", and its 1572864 bytes are 1.5 × 1048576, hence "1.50". The class with
// 0 bytes gets no row.
TEST(AccessControllerTest, FiguresAndTrafficRowsFollowTheStatistics) {
    Harness harness(control::Editions::Current(), {},
                    {"--balance", "-500", "--quota", "0", "--class", "7::1572864", "--class",
                     "8:Zero:0", "--class", "9:World:5242880"});
    harness.LogIn();
    harness.Tick();
    EXPECT_EQ(harness.controller.balanceText(), "-0.500");
    EXPECT_EQ(harness.controller.quotaText(), "0.00 (M)");
    EXPECT_EQ(harness.controller.trafficRows(),
              (std::vector<control::TrafficRow>{{"traffic 7", "1.50"}, {"World", "5.00"}}));
}

// Every reply says the statistics changed; only new figures are news to the front end.
TEST(AccessControllerTest, RepliesWithTheSameFiguresChangeNothing) {
    // After one keep-alive interval, three ticks bring the second reply (seq=2). Because its
    // figures are the same, neither change flag is set.
    Harness harness(control::Editions::Current(), {}, {"--balance", "1500", "--quota", "1048576"});
    harness.LogIn();
    ASSERT_TRUE(harness.outcomes.back().statisticsChanged);
    harness.now += SessionClient::kKeepAliveInterval;
    harness.Tick();
    harness.Tick();
    harness.Tick();
    EXPECT_TRUE(harness.Logged("seq=2"));
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitInterval);
    EXPECT_FALSE(harness.outcomes.back().statisticsChanged);
    EXPECT_FALSE(harness.outcomes.back().balanceChanged);
}

// A login is stepped as soon as its KeyReply can be read, once: a front end then watches the
// socket no more until the next login.
TEST(AccessControllerTest, TheKeyReplyIsSteppedOnArrivalOncePerLogin) {
    Harness harness;
    EXPECT_EQ(harness.controller.keyReplyDescriptor(), -1);
    harness.controller.ConnectDirection(control::Direction::Local, harness.Typed());
    const int socket = harness.controller.keyReplyDescriptor();
    ASSERT_GE(socket, 0);
    ASSERT_TRUE(harness.Serve());
    const TickOutcome outcome = harness.controller.KeyReplyReadable();
    EXPECT_TRUE(outcome.faceTurned);
    EXPECT_TRUE(harness.controller.connected());
    EXPECT_EQ(harness.controller.keyReplyDescriptor(), -1);

    // A step out of turn that finds no reply spends the login's one early step.
    harness.controller.Disconnect();
    harness.Tick();
    // The second login reuses the same socket number. Stepping it before Serve finds no reply, so
    // the login still waits, but the early step is spent.
    harness.controller.ConnectDirection(control::Direction::World, harness.Typed());
    EXPECT_EQ(harness.controller.keyReplyDescriptor(), socket);
    harness.controller.KeyReplyReadable();
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitKeyReply);
    EXPECT_EQ(harness.controller.keyReplyDescriptor(), -1);
}

// A reader of every reply, such as a feed, is told each figure the first time, a balance of
// nothing included, then only what changed.
TEST(AccessControllerTest, EachFigureIsNewsOnceUntilItChanges) {
    // The first figures carry a zero balance and the quota. firstReply is the index just past the
    // outcomes up to the first statistics, so the search looks only at later replies, whose
    // unchanged figures carry no balance, quota or rows.
    Harness harness(control::Editions::Current(), {}, {"--quota", "1048576"});
    harness.LogIn();
    ASSERT_TRUE(harness.outcomes.back().figures.has_value());
    const control::FiguresNews first = *harness.outcomes.back().figures;
    EXPECT_EQ(first.balance, "0.000");
    EXPECT_TRUE(first.quotaMegabytes.has_value());
    const std::size_t firstReply = harness.outcomes.size();
    harness.now += SessionClient::kKeepAliveInterval;
    harness.Tick();
    harness.Tick();
    harness.Tick();
    ASSERT_TRUE(harness.Logged("seq=2"));
    const auto again =
        std::find_if(harness.outcomes.begin() + static_cast<std::ptrdiff_t>(firstReply),
                     harness.outcomes.end(), [](const TickOutcome& o) { return o.figures; });
    ASSERT_NE(again, harness.outcomes.end());
    EXPECT_FALSE(again->figures->balance.has_value());
    EXPECT_FALSE(again->figures->quotaMegabytes.has_value());
    EXPECT_TRUE(again->figures->rows.empty());
}

TEST(AccessControllerTest, AMessageIsSavedAndHandedOverOnce) {
    // Over several ticks exactly one outcome carries the message. It is also saved in the history
    // with CRLF line ends, and history.ini holds the same text.
    Harness harness(control::Editions::Current(), {}, {"--message", "Maintenance tonight"});
    harness.LogIn();
    harness.Tick();
    harness.Tick();
    std::vector<std::string> messages;
    for (const TickOutcome& outcome : harness.outcomes) {
        if (outcome.message) {
            messages.push_back(outcome.message->text);
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Maintenance tonight"});
    // In the history and on disk by then, whatever a front end does with it.
    const std::string& history = harness.controller.historyText();
    EXPECT_NE(history.find("\r\nMaintenance tonight\r\n"), std::string::npos);
    EXPECT_EQ(ScratchDirectory::Read("history.ini"), history);
}

// Programs that ask read the session from a document that follows it, written only when what
// it says changes, and gone when the controller is.
TEST(AccessControllerTest, TheStatusDocumentFollowsTheSessionAndGoesWithIt) {
    // PublishStatusAt writes the document at once, and each state change rewrites it: logged-out,
    // then logging-in with the direction, then access-granted.
    const std::string path = "status.json";
    const auto document = [&path] { return nlohmann::json::parse(*ScratchDirectory::Read(path)); };
    {
        Harness harness(control::Editions::Current(), {},
                        {"--balance", "152500", "--quota", "1048576", "--class", "1:Local:2097152",
                         "--class", "2:Idle:0", "--message", "Maintenance tonight"});
        harness.controller.PublishStatusAt(path, "client");
        EXPECT_EQ(document()["state"], "logged-out");
        EXPECT_EQ(document()["pid"], ::getpid());
        EXPECT_FALSE(document().contains("balance"));
        harness.controller.ConnectDirection(control::Direction::World, harness.Typed());
        EXPECT_EQ(document()["state"], "logging-in");
        EXPECT_EQ(document()["direction"], "world");
        harness.LogIn(control::Direction::World);
        harness.Tick();

        const nlohmann::json granted = document();
        EXPECT_EQ(granted["version"], 1);
        EXPECT_EQ(granted["state"], "access-granted");
        // Balance 152500 thousandths shows as "152.500", and 1048576 bytes show as "1.00"
        // megabytes.
        EXPECT_EQ(granted["summary"], "access granted (world), balance 152.500, quota 1.00 (M)");
        EXPECT_EQ(granted["balance"],
                  nlohmann::json({{"thousandths", 152500}, {"shown", "152.500"}}));
        EXPECT_EQ(granted["quota"], nlohmann::json({{"bytes", 1048576}, {"shown", "1.00"}}));
        EXPECT_EQ(granted["traffic"],
                  nlohmann::json::parse(R"([{"id":1,"class":"Local","bytes":2097152,"shown":"2.00"},
                                            {"id":2,"class":"Idle","bytes":0,"shown":"0.00"}])"));
        EXPECT_EQ(granted["last_message"]["text"], "Maintenance tonight");
        EXPECT_FALSE(granted.contains("last_error"));

        // The next reply's counters have grown; ticks that change nothing leave it alone.
        harness.now += SessionClient::kKeepAliveInterval;
        harness.Tick();
        harness.Tick();
        harness.Tick();
        ASSERT_TRUE(harness.Logged("seq=2"));
        ASSERT_EQ(harness.controller.sessionState(), SessionState::WaitInterval);
        // The Idle class starts at 0 bytes, so after the second reply it equals one growth step.
        EXPECT_EQ(document()["traffic"][1]["bytes"], access_server::AccessServer::kGrowthPerReply);
        const auto inode = [&path] {
            struct stat status {};
            ::stat(path.c_str(), &status);
            return status.st_ino;
        };
        // An unchanged inode over two ticks that bring nothing new is taken to mean the file was
        // not written again.
        const ino_t before = inode();
        harness.Tick();
        harness.Tick();
        EXPECT_EQ(inode(), before);

        harness.controller.Disconnect();
        EXPECT_EQ(document()["state"], "logged-out");
    }
    // Leaving the scope destroys the harness and its controller, and the document goes with them.
    EXPECT_FALSE(ScratchDirectory::Read(path).has_value());
}

// Pending becomes true only on the run's first granted access and stays true until handled. A
// later login in the same run does not set it again.
TEST(AccessControllerTest, TheFirstAccessOfTheRunIsPendingUntilHandled) {
    Harness harness;
    EXPECT_FALSE(harness.controller.FirstAccessPending());
    harness.LogIn();
    EXPECT_TRUE(harness.controller.FirstAccessPending());
    harness.controller.FirstAccessHandled();
    EXPECT_FALSE(harness.controller.FirstAccessPending());
    harness.controller.Disconnect();
    harness.Tick();
    harness.LogIn();
    EXPECT_FALSE(harness.controller.FirstAccessPending());
}

// ApplySettings writes KeepConn and the typed login to cln.ini and updates the controller's own
// values. A second controller on the same clock reads the password back from the stored file.
TEST(AccessControllerTest, ConfirmedSettingsAreStoredWithTheTypedLoginData) {
    Harness harness;
    control::SetupValues values = harness.controller.setupValues();
    values.keepConnOn = 1;
    harness.controller.ApplySettings(values, {"bob", "pw"});
    EXPECT_TRUE(FileHas("KeepConn = 1\r\n"));
    EXPECT_TRUE(FileHas("Login = bob\r\n"));
    EXPECT_EQ(harness.controller.loginData().login, "bob");
    EXPECT_EQ(harness.controller.setupValues().keepConnOn, 1);
    // The next run reads the password back.
    const AccessController next(control::Editions::Current(), harness.Clock());
    EXPECT_EQ(next.loginData().password, "pw");
}

TEST(LegacyAccessControllerTest, ConnectsAtStartWithoutDirectionKeepingTheForeignLine) {
    // A file the current edition wrote, with its start-up direction.
    Harness harness(control::Editions::Legacy(), {.autoConnect = "1", .autoConnectRes = "2"});
    harness.controller.ConnectAtStart();
    harness.Tick();
    EXPECT_TRUE(harness.Logged("in AccessRequest length=24 "));
    EXPECT_FALSE(harness.Logged("direction="));
    EXPECT_TRUE(FileHas("AutoConnectRes = 2\r\n"));
    EXPECT_TRUE(harness.controller.connected());
}

// A legacy Connect while connected writes the login line again, but it sends nothing and the
// session stays granted and waiting.
TEST(LegacyAccessControllerTest, ConnectWhileConnectedOnlyClearsTheStatistics) {
    Harness harness(control::Editions::Legacy(), {},
                    {"--quota", "1048576", "--class", "1:Local:2048"});
    harness.LogIn();
    EXPECT_EQ(harness.controller.trafficRows().size(), std::size_t{1});
    ScratchDirectory::Write("cln.ini", "");
    harness.controller.Connect(harness.Typed());
    EXPECT_TRUE(FileHas(testing_support::LoginLine()));
    EXPECT_FALSE(harness.Serve());
    EXPECT_EQ(harness.controller.sessionState(), SessionState::WaitInterval);
    EXPECT_TRUE(harness.controller.connected());
}

// The rhythm every front end waits by: a tick a second without a burst after a pause, the
// KeyReply's step as soon as it can be read, which starts the interval again.
TEST(SessionRhythmTest, TicksKeepTheirPaceAndTheKeyReplyStartsItAgain) {
    using control::SessionRhythm;
    Harness harness;
    // The fake steady clock starts at its epoch and moves only when the test adds to it.
    SessionRhythm::TimePoint steady{};
    SessionRhythm rhythm(harness.controller, [&steady] { return steady; });
    const SessionRhythm::TimePoint start = steady;
    // The first tick is due one tick interval after start, with no key reply to watch yet.
    EXPECT_EQ(rhythm.Next().tickAt, start + SessionRhythm::kTickInterval);
    EXPECT_EQ(rhythm.Next().keyReply, -1);

    // After a five-second pause, one Tick wake makes the next tick due now rather than queuing
    // missed ones. The tick after that returns to one interval later.
    steady += std::chrono::seconds(5);
    rhythm.Wake(SessionRhythm::Cause::Tick);
    EXPECT_EQ(rhythm.Next().tickAt, steady);
    rhythm.Wake(SessionRhythm::Cause::Tick);
    EXPECT_EQ(rhythm.Next().tickAt, steady + SessionRhythm::kTickInterval);

    // A waiting login exposes its key-reply descriptor. A KeyReply wake 300 ms later grants
    // access, restarts the interval from that moment, and stops watching the socket.
    harness.controller.ConnectDirection(control::Direction::Local, harness.Typed());
    ASSERT_GE(rhythm.Next().keyReply, 0);
    ASSERT_TRUE(harness.Serve());
    steady += std::chrono::milliseconds(300);
    EXPECT_TRUE(rhythm.Wake(SessionRhythm::Cause::KeyReply).faceTurned);
    EXPECT_EQ(rhythm.Next().tickAt, steady + SessionRhythm::kTickInterval);
    EXPECT_EQ(rhythm.Next().keyReply, -1);
}

}  // namespace
