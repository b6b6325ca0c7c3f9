#include "tools/access-session/HeadlessSession.h"

#include <algorithm>
#include <chrono>

#include "access/StatusFormat.h"
#include "history/PagerHistory.h"
#include "platform/Windows1251.h"
#include "tools/access-session/StopSignalWait.h"
#include "tools/common/ToolMain.h"

namespace access_session {

namespace {

using control::AccessController;

std::string DirectionName(int code) {
    switch (code) {
        case AccessController::kDirectionLocal:
            return "local";
        case AccessController::kDirectionCity:
            return "city";
        case AccessController::kDirectionWorld:
            return "world";
        default:
            return "unchosen";
    }
}

}  // namespace

HeadlessSession::HeadlessSession(const SessionOptions& options, EventPrinter& printer,
                                 platform::Clock clock,
                                 std::unique_ptr<platform::SleepMonitor> sleepMonitor)
    : options_(options),
      printer_(printer),
      controller_(options.edition, std::move(clock), platform::BootClock(),
                  std::move(sleepMonitor)) {}

int HeadlessSession::Run() {
    if (controller_.settingsUnreadable()) {
        printer_.Fail(
            "cln.ini cannot be read: it is not a regular file this user may read (a directory, "
            "a FIFO or a file without read permission)");
        return tools::kExitFailure;
    }
    if (controller_.loginData().password.empty()) {
        printer_.Fail(
            "no password is stored in cln.ini: save one with the window's setup, or "
            "write one with write-settings");
        return tools::kExitUsage;
    }
    StopSignalWait stopSignals;
    const int direction = options_.direction.value_or(controller_.StoredDirection());
    printer_.State("logging-in",
                   options_.edition.hasDirections ? DirectionName(direction) : std::string());
    controller_.ConnectStored(direction);

    const auto tick = std::chrono::milliseconds(kTickMilliseconds);
    auto deadline = std::chrono::steady_clock::now() + tick;
    for (;;) {
        const StopSignalWait::Wake wake =
            stopSignals.WaitUntil(deadline, controller_.sleepDescriptor());
        if (wake == StopSignalWait::Wake::Stop) {
            Stop();
            return tools::kExitSuccess;
        }
        control::TickOutcome outcome;
        if (wake == StopSignalWait::Wake::Readable) {
            outcome = controller_.ProcessSleepEvents();
        } else {
            // After the process was stopped the missed ticks are not made up in a burst.
            deadline = std::max(deadline + tick, std::chrono::steady_clock::now());
            outcome = controller_.Tick();
        }
        if (const std::optional<int> status = Show(outcome)) {
            return *status;
        }
    }
}

std::optional<int> HeadlessSession::Show(const control::TickOutcome& outcome) {
    if (outcome.errorBox != control::ErrorBox::None) {
        const bool badLogin = outcome.errorBox == control::ErrorBox::BadLogin;
        printer_.Error(badLogin ? options_.edition.badLoginText : options_.edition.noAnswerText);
        if (options_.once || !KeepsConnection()) {
            return badLogin ? kExitBadLogin : kExitNoAnswer;
        }
        return std::nullopt;
    }
    ShowSleep(outcome.sleep);
    const session::SessionClient& session = controller_.session();
    if (outcome.faceTurned && controller_.connected()) {
        printer_.State("access-granted");
    }
    // A statistics reply has been read: the figures it leaves, the first time whatever they
    // are (a balance of 0 included), afterwards when they change.
    if (controller_.connected() && session.state == session::SessionState::WaitInterval) {
        ShowFigures();
    }
    if (outcome.message) {
        ShowMessage(*outcome.message);
    }
    if (outcome.faceTurned && !controller_.connected() && !outcome.sleep.loggedOut) {
        printer_.State(outcome.accessLost ? "connection-lost" : "logged-out");
    }
    if (outcome.restarted) {
        printer_.State("restarting");
    }
    if (options_.once && controller_.connected() &&
        session.state == session::SessionState::WaitInterval) {
        Stop();
        return tools::kExitSuccess;
    }
    if (session.state == session::SessionState::Idle && !controller_.resumePending() &&
        (options_.once || !KeepsConnection())) {
        if (outcome.sleep.noAnswer) {
            printer_.Error(options_.edition.noAnswerText);
        }
        return kExitNoAnswer;
    }
    return std::nullopt;
}

void HeadlessSession::ShowSleep(const control::SleepNews& news) {
    if (news.sleeping) {
        printer_.Sleep("sleeping", news.loggedOut ? "logged-out" : "");
    }
    if (news.resumed) {
        printer_.Sleep("resumed", news.loggingIn ? "logging-in" : "");
    }
}

void HeadlessSession::ShowFigures() {
    const session::SessionClient& session = controller_.session();
    const std::string balance = control::StatusFormat::FormatBalance(session.balance);
    if (balance != shownBalance_) {
        shownBalance_ = balance;
        printer_.Balance(balance);
    }
    const std::string quota = control::StatusFormat::FormatMegabytes(session.quota);
    if (quota != shownQuota_) {
        shownQuota_ = quota;
        printer_.Quota(quota);
    }
    for (const control::TrafficRow& row : controller_.trafficRows()) {
        std::string& shown = shownTraffic_[row.label];
        if (shown != row.megabytes) {
            shown = row.megabytes;
            printer_.Traffic(platform::Windows1251::ToUtf8(row.label), row.megabytes);
        }
    }
}

void HeadlessSession::ShowMessage(const control::OperatorMessage& message) {
    // The same entry the window's pager keeps, saved at once: nobody closes a box here.
    history::PagerHistory& history = controller_.history();
    history.AddMessage(message.time, message.text);
    history.SaveHistory();
    printer_.Message(history::PagerHistory::TimeLine(message.time),
                     platform::Windows1251::ToUtf8(message.text));
}

void HeadlessSession::Stop() {
    const bool connected = controller_.session().accessGranted != 0;
    controller_.Close();
    if (connected) {
        printer_.State("logged-out");
    }
}

}  // namespace access_session
