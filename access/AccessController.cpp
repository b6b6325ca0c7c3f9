/*
 * Drives one login session from a front end's commands and a tick that comes once a second, and
 * turns each step into a TickOutcome and a published status. Commands store the login data, start
 * or end the session and close the direction in use. Tick runs Advance, which handles sleep news
 * and clock jumps first, then steps the session, maps its result to boxes, figures and messages,
 * and restarts an idle kept connection. Publish then keeps errors and messages and writes the
 * status only when something a reader sees has changed. FollowAccess and HoldSleepWhileGranted
 * bring directions_, the face and the sleep hold in line with the session after each change.
 */
#include "access/AccessController.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "access/StatusFormat.h"
#include "platform/BenchStamp.h"
#include "platform/Trace.h"
#include "platform/VolumeSerial.h"
#include "platform/Windows1251.h"
#include "settings/TextRoutines.h"

namespace control {

namespace {

void TraceLine(const char* text) {
    platform::Trace::Line(platform::TraceLayer::Controller, [text] { return std::string(text); });
}

}  // namespace

// session_ is handed clock_, which is declared before it and so already holds the moved clock;
// reordering the members would give it a moved-from one. retryStamp_ starts at construction, so a
// kept connection is not restarted before kRetryDelay has passed unless the clock jumps.
// lastTickBoot_ starts here, so the first tick measures its gap from construction.
AccessController::AccessController(const EditionRules& edition, platform::Clock clock,
                                   platform::Clock bootClock,
                                   std::unique_ptr<platform::SleepMonitor> sleepMonitor,
                                   SettingsFile settingsFile)
    : edition_(edition),
      clock_(std::move(clock)),
      bootClock_(std::move(bootClock)),
      sleepMonitor_(std::move(sleepMonitor)),
      session_(clock_, edition_.hasDirections ? session::AccessRequestForm::WithDirection
                                              : session::AccessRequestForm::WithoutDirection),
      retryStamp_(clock_()),
      lastTickBoot_(bootClock_()) {
    // Both loads are keyed by the volume serial; only the completing one is used by the windows.
    if (settingsFile == SettingsFile::Completed) {
        settings_.StartupLoad(edition_.settingsKeys, platform::VolumeSerial());
    } else {
        settings_.Load(edition_.settingsKeys, platform::VolumeSerial());
    }
    // A missing login key yields an empty login.
    loginData_.login = settings_.store.Get(settings::SettingsValues::kLoginKey).value_or("");
    loginData_.password = settings_.ReadPassword();
}

void AccessController::ConnectAtStart() {
    // Any nonzero value turns the connection at start on.
    if (settings_.autoConnectOn == 0) {
        return;
    }
    ConnectStored(Directions::FromSettingsIndex(settings_.autoConnectIndex));
}

void AccessController::ConnectStored(Direction direction) {
    // In editions without directions direction_ is left untouched, so the login asks for whatever
    // it already holds.
    if (edition_.hasDirections) {
        direction_ = direction;
    }
    StartLogin();
    // With an unchosen direction, directions_ keeps its current set.
    if (direction_ != Direction::Unchosen) {
        directions_ = DirectionSet::AllBut(direction_);
    }
}

Direction AccessController::StoredDirection() const {
    if (!edition_.hasDirections) {
        return Direction::Unchosen;
    }
    // An absent key is converted from an empty text; any index that names no direction gives
    // Unchosen.
    return Directions::FromSettingsIndex(settings::ToInteger(
        settings_.store.Get(settings::SettingsValues::kAutoConnectResKey).value_or("")));
}

void AccessController::ConnectDirection(Direction direction, const LoginData& typed) {
    // Example: granted in Local and Local pressed again returns at once, storing nothing. Granted
    // in Local and City pressed ends the session, stores the typed data, logs in to City and
    // closes City.
    if (session_.accessGranted() != 0) {
        if (direction_ == direction) {
            return;
        }
        session_.Disconnect();
    }
    StoreLoginData(typed);
    direction_ = direction;
    StartLogin();
    directions_ = DirectionSet::AllBut(direction);
}

void AccessController::Connect(const LoginData& typed) {
    StoreLoginData(typed);
    StartLogin();
    directions_ = DirectionSet::AllBut(direction_);
}

void AccessController::DisconnectIfGranted() {
    if (session_.accessGranted() == 0) {
        return;
    }
    Disconnect();
}

// The retry stamp is renewed first, so a kept connection waits a full kRetryDelay after the user's
// disconnect before restarting on its own.
void AccessController::Disconnect() {
    retryStamp_ = clock_();
    session_.Disconnect();
    directions_ = DirectionSet{};
    Publish();
}

std::int32_t AccessController::PortNumber(const std::string& portText) {
    return settings::ToInteger(portText);
}

SetupValues AccessController::setupValues() const {
    return {.serverIp = settings_.serverIp,
            .savePasswordOn = settings_.savePasswordOn,
            .autoConnectOn = settings_.autoConnectOn,
            .autoConnectIndex = settings_.autoConnectIndex,
            .portText = settings_.portText,
            .keepConnOn = settings_.keepConnOn};
}

// StoreAll writes the new settings together with the typed login data.
void AccessController::ApplySettings(const SetupValues& values, const LoginData& typed) {
    settings_.serverIp = values.serverIp;
    settings_.savePasswordOn = values.savePasswordOn;
    settings_.autoConnectOn = values.autoConnectOn;
    settings_.autoConnectIndex = values.autoConnectIndex;
    settings_.portText = values.portText;
    settings_.keepConnOn = values.keepConnOn;
    loginData_ = typed;
    settings_.StoreAll(loginData_.login, loginData_.password);
}

// Advance returns early on a failed login, before FollowAccess, so the directions stay as the
// login closed them until the box is closed.
void AccessController::ErrorBoxClosed() {
    directions_ = DirectionSet{};
}

void AccessController::UsePassword(std::string password) {
    loginData_.password = std::move(password);
}

void AccessController::PublishStatusAt(const std::string& path, const std::string& program) {
    publisher_ = std::make_unique<StatusPublisher>(path, program);
    Publish();
}

// Sleep is checked first, then granted access, so a granted session is reported as granted
// whatever its state.
const char* AccessController::StateName() const {
    if (asleep_) {
        return "sleeping";
    }
    if (session_.accessGranted() != 0) {
        return "access-granted";
    }
    return session_.state() == session::SessionState::Idle ? "logged-out" : "logging-in";
}

SessionStatus AccessController::Status() const {
    SessionStatus status;
    status.state = StateName();
    if (direction_ != Direction::Unchosen) {
        status.direction = Directions::Of(direction_).name;
    }
    status.statisticsRead = statisticsRead_;
    status.balanceThousandths = session_.balance();
    status.quotaBytes = session_.quota();
    // Every record is listed, those with zero bytes included, unlike the rows RefreshStatistics
    // keeps.
    for (const session::TrafficRecord& record : session_.records()) {
        status.traffic.push_back(
            {.id = record.classId,
             .name = platform::Windows1251::ToUtf8(StatusFormat::TrafficLabel(record)),
             .bytes = record.bytes});
    }
    status.lastMessage = lastMessage_;
    status.lastError = lastError_;
    return status;
}

void AccessController::Publish(const TickOutcome& outcome) {
    const std::int64_t now = clock_();
    // A quiet no-answer after a waking shows no box but is still kept as a no-answer error. A lost
    // access is kept only when the tick had no error.
    if (outcome.errorBox != ErrorBox::None || outcome.sleep.noAnswer) {
        const bool badLogin = outcome.errorBox == ErrorBox::BadLogin;
        lastError_ = {.time = now,
                      .code = badLogin ? "bad-login" : "no-answer",
                      .text = badLogin ? edition_.badLoginText : edition_.noAnswerText};
    } else if (outcome.accessLost) {
        lastError_ = {.time = now, .code = "lost", .text = edition_.lostText};
    }
    if (outcome.message) {
        lastMessage_ = {.time = outcome.message->time,
                        .text = platform::Windows1251::ToUtf8(outcome.message->text)};
    }
    // Most ticks change nothing a reader is told: the status is not even made for them.
    const char* state = StateName();
    // The state is compared by pointer: StateName returns one of its fixed literals, so the same
    // state gives the same pointer. publishedState_ starts null, so the first publication always
    // counts as news.
    const bool news = outcome.errorBox != ErrorBox::None || outcome.message || outcome.figures ||
                      outcome.faceTurned || outcome.restarted || outcome.sleep.noAnswer ||
                      state != publishedState_ || direction_ != publishedDirection_;
    if (publisher_ && news) {
        publishedState_ = state;
        publishedDirection_ = direction_;
        publisher_->Publish(Status(), now);
    }
}

TickOutcome AccessController::Tick() {
    TickOutcome outcome = Advance();
    Publish(outcome);
    return outcome;
}

TickOutcome AccessController::Advance() {
    TickOutcome outcome;
    // Sleep news is handled before the jump check, so a waking already reported is not handled
    // again when the clock shows the gap.
    if (sleepMonitor_ && sleepMonitor_->wantsProcessing()) {
        HandleSleepEvents(sleepMonitor_->Process(), outcome);
    }
    // ClockJumped also moves lastTickBoot_ on, so it must run once per tick.
    const bool jumped = ClockJumped();
    if (jumped && asleep_) {
        // The program runs again, whether or not the news of the waking has come.
        HandleSleepEvents({platform::SleepMonitor::Event::Resumed}, outcome);
    }
    const bool lostInPause = jumped && session_.accessGranted() != 0;
    if (lostInPause) {
        TraceLine("the clock jumped: the session is lost");
    }
    session::StepReport report;
    // A granted session that outlived a jump is dropped instead of stepped; the report then
    // carries only the result.
    if (lostInPause) {
        report.result = session_.Drop();
    } else {
        report = session_.Step();
    }
    session::StepResult result = report.result;
    // The quiet flag is cleared on the first tick the session is out of WaitKeyReply. Example:
    // after a waking the login waits for its KeyReply, the flag survives those ticks, and if the
    // next step says no answer, the result becomes StepOk with no box.
    if (session_.state() != session::SessionState::WaitKeyReply) {
        const bool quiet = std::exchange(quietNoAnswer_, false);
        if (result == session::StepResult::StepNoAnswer && quiet) {
            TraceLine("no answer yet after the waking");
            outcome.sleep.noAnswer = true;
            // No box is there whose closing would open them.
            directions_ = DirectionSet{};
            result = session::StepResult::StepOk;
        }
    }
    // Failed logins return here, skipping figures, the restart and FollowAccess.
    if (result == session::StepResult::StepNoAnswer) {
        outcome.errorBox = ErrorBox::NoAnswer;
        return outcome;
    }
    if (result == session::StepResult::StepBadLogin) {
        outcome.errorBox = ErrorBox::BadLogin;
        return outcome;
    }
    // shownBalance_ starts at zero, so a first balance of zero leaves the initial text as it is.
    if (session_.balance() != shownBalance_) {
        shownBalance_ = session_.balance();
        balanceText_ = StatusFormat::FormatBalance(shownBalance_);
        outcome.balanceChanged = true;
    }
    if (report.message) {
        outcome.message = Record(*report.message);
    }
    if (report.statisticsChanged) {
        outcome.statisticsChanged = RefreshStatistics();
    }
    // statisticsRead_ stays true for the rest of the run once set.
    if (report.statisticsRead && session_.accessGranted() != 0) {
        statisticsRead_ = true;
        outcome.figures = FiguresNews();
    }
    const std::int64_t now = clock_();
    // After a jump the session is restarted at once: the wait it would otherwise make has
    // passed while the program was not running.
    if (settings_.keepConnOn != 0 && !asleep_ && session_.state() == session::SessionState::Idle &&
        (jumped || now - retryStamp_ > kRetryDelay)) {
        TraceLine("restarting the session");
        retryStamp_ = now;
        StartLogin();
        outcome.restarted = true;
    }
    // Only a StepDropped result marks the face's turn as a loss by the server.
    FollowAccess(outcome, result == session::StepResult::StepDropped);
    HoldSleepWhileGranted();
    // Leaving WaitKeyReply re-arms the out-of-turn step for the next login's KeyReply.
    if (session_.state() != session::SessionState::WaitKeyReply) {
        keyReplyStepTaken_ = false;
    }
    return outcome;
}

int AccessController::sleepDescriptor() const {
    return sleepMonitor_ ? sleepMonitor_->descriptor() : -1;
}

int AccessController::keyReplyDescriptor() const {
    const bool waiting = session_.state() == session::SessionState::WaitKeyReply;
    // After KeyReplyReadable this gives -1 until the login leaves WaitKeyReply or a new login
    // starts.
    return waiting && !keyReplyStepTaken_ ? session_.socketDescriptor() : -1;
}

TickOutcome AccessController::KeyReplyReadable() {
    // The flag is set before the tick, so the descriptor stops being offered even while the login
    // still waits.
    keyReplyStepTaken_ = true;
    return Tick();
}

// Unlike Tick, the session is not stepped here, only the sleep news is handled and published.
TickOutcome AccessController::ProcessSleepEvents() {
    TickOutcome outcome;
    if (sleepMonitor_) {
        HandleSleepEvents(sleepMonitor_->Process(), outcome);
    }
    Publish(outcome);
    return outcome;
}

void AccessController::HandleSleepEvents(const std::vector<platform::SleepMonitor::Event>& events,
                                         TickOutcome& outcome) {
    for (const platform::SleepMonitor::Event event : events) {
        const bool sleeping = event == platform::SleepMonitor::Event::Sleeping;
        // News of what already holds: a waking seen first by the clock, a sleep told twice.
        if (sleeping == asleep_) {
            continue;
        }
        if (sleeping) {
            TraceLine("the machine is going to sleep");
            asleep_ = true;
            outcome.sleep.sleeping = true;
            // Remembered so that only a session that was granted logs in again on waking.
            loginOnResume_ = session_.accessGranted() != 0;
            if (loginOnResume_) {
                // As when the program closes: the server frees the session now, not after
                // its own time-out.
                session_.Disconnect();
                outcome.sleep.loggedOut = true;
            }
            // Passing false keeps accessLost clear, since this logout was the program's own; all
            // directions open again.
            FollowAccess(outcome, false);
        } else {
            TraceLine("the machine has woken");
            asleep_ = false;
            outcome.sleep.resumed = true;
            if (std::exchange(loginOnResume_, false)) {
                // The retry stamp is renewed so the automatic restart does not start a second
                // login. quietNoAnswer_ is set after ConnectStored, whose own publication has
                // already run.
                retryStamp_ = clock_();
                ConnectStored(direction_);
                quietNoAnswer_ = true;
                outcome.sleep.loggingIn = true;
            }
        }
        HoldSleepWhileGranted();
    }
}

bool AccessController::ClockJumped() {
    const std::int64_t boot = bootClock_();
    // The boot clock counts sleep, so a sleep or a stopped process shows as a gap longer than the
    // keep-alive interval; a gap exactly equal to it is not a jump.
    const bool jumped = boot - lastTickBoot_ > session::SessionClient::kKeepAliveInterval;
    lastTickBoot_ = boot;
    return jumped;
}

void AccessController::FollowAccess(TickOutcome& outcome, bool lost) {
    const bool granted = session_.accessGranted() != 0;
    // Only a change of granted access turns the face; repeated calls with the same state do
    // nothing.
    if (granted == shownConnected_) {
        return;
    }
    outcome.faceTurned = true;
    // Example: connected and lost gives accessLost; connected and the user's disconnect does not;
    // a first grant never does.
    outcome.accessLost = shownConnected_ && lost;
    shownConnected_ = granted;
    if (!granted) {
        directions_ = DirectionSet{};
    }
}

void AccessController::HoldSleepWhileGranted() {
    if (sleepMonitor_) {
        sleepMonitor_->HoldSleep(session_.accessGranted() != 0 && !asleep_);
    }
}

const std::string& AccessController::historyText() {
    return LoadedHistory().historyText();
}

history::PagerHistory& AccessController::LoadedHistory() {
    // The flag is set before loading, so the history is loaded at most once per controller.
    if (!historyLoaded_) {
        historyLoaded_ = true;
        history_.LoadHistory();
    }
    return history_;
}

OperatorMessage AccessController::Record(const session::Statistics::Message& message) {
    platform::BenchStamp::Mark("message-in");
    // The view keeps the full buffer; the shown text stops at the first zero byte (the whole text
    // when there is none), while the history is given the full view.
    const std::string_view text(message.text.data(), message.text.size());
    OperatorMessage recorded{.time = message.time,
                             .text = std::string(text.substr(0, text.find('\0'))),
                             .timeLine = history::PagerHistory::TimeLine(message.time),
                             .entry = LoadedHistory().AddMessage(message.time, text)};
    // LoadedHistory above has already loaded history_, so it is used directly.
    history_.SaveAdded();
    platform::BenchStamp::Mark("message-saved");
    return recorded;
}

bool AccessController::FirstAccessPending() const {
    return hideOnConnect_ && session_.accessGranted() != 0;
}

bool AccessController::Close() {
    const bool granted = session_.accessGranted() != 0;
    // Disconnect is called whether or not access was granted; the sleep hold is then released.
    session_.Disconnect();
    HoldSleepWhileGranted();
    return granted;
}

session::SessionState AccessController::sessionState() const {
    return session_.state();
}

void AccessController::StartLogin() {
    session_.Connect(LoginParameters());
    // A new login may again be stepped once out of turn for its KeyReply.
    keyReplyStepTaken_ = false;
    Publish();
}

void AccessController::StoreLoginData(const LoginData& typed) {
    loginData_ = typed;
    settings_.StoreLoginData(loginData_.login, loginData_.password);
}

session::LoginParameters AccessController::LoginParameters() const {
    // Fields longer than the protocol carries are cut. Example: a server text of 20 characters
    // keeps its first 15.
    return {.login = loginData_.login.substr(0, kLoginLimit),
            .password = loginData_.password.substr(0, kPasswordLimit),
            .serverAddress = settings_.serverIp.substr(0, kServerIpLimit),
            .port = PortNumber(settings_.portText),
            .direction = Directions::Of(direction_).code};
}

bool AccessController::RefreshStatistics() {
    std::vector<TrafficRow> rows;
    for (const session::TrafficRecord& record : session_.records()) {
        // Records with zero bytes get no row.
        if (record.bytes == 0) {
            continue;
        }
        rows.push_back(
            {StatusFormat::TrafficLabel(record), StatusFormat::FormatMegabytes(record.bytes)});
    }
    std::string quota = StatusFormat::FormatMegabytes(session_.quota()) + " (M)";
    // Every reply says the statistics changed; most of them say the same figures again.
    if (rows == trafficRows_ && quota == quotaText_) {
        return false;
    }
    trafficRows_ = std::move(rows);
    quotaText_ = std::move(quota);
    return true;
}

FiguresNews AccessController::FiguresNews() {
    // The reported figures start empty, so the first call reports the balance and the quota.
    control::FiguresNews news;
    std::string balance = StatusFormat::FormatBalance(session_.balance());
    if (balance != reportedBalance_) {
        reportedBalance_ = balance;
        news.balance = std::move(balance);
    }
    std::string quota = StatusFormat::FormatMegabytes(session_.quota());
    if (quota != reportedQuota_) {
        reportedQuota_ = quota;
        news.quotaMegabytes = std::move(quota);
    }
    for (const TrafficRow& row : trafficRows_) {
        // operator[] inserts an empty text for a label not seen before, so its first value counts
        // as news.
        std::string& reported = reportedTraffic_[row.label];
        if (reported != row.megabytes) {
            reported = row.megabytes;
            news.rows.push_back(row);
        }
    }
    return news;
}

}  // namespace control
