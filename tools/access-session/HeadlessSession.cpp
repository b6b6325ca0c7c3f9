#include "tools/access-session/HeadlessSession.h"

#include "platform/Windows1251.h"
#include "tools/access-session/StopSignalWait.h"
#include "tools/common/ToolMain.h"

namespace access_session {

HeadlessSession::HeadlessSession(const SessionOptions& options, EventPrinter& printer,
                                 platform::Clock clock,
                                 std::unique_ptr<platform::SleepMonitor> sleepMonitor)
    : options_(options),
      printer_(printer),
      controller_(options.edition, std::move(clock), platform::BootClock(),
                  std::move(sleepMonitor)),
      rhythm_(controller_) {}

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
    const control::Direction direction = options_.direction.value_or(controller_.StoredDirection());
    printer_.State("logging-in", options_.edition.hasDirections
                                     ? std::string(control::Directions::Of(direction).name)
                                     : std::string());
    controller_.ConnectStored(direction);

    for (;;) {
        const std::optional<control::SessionRhythm::Cause> cause =
            stopSignals.WaitFor(rhythm_.Next());
        if (!cause) {
            Stop();
            return tools::kExitSuccess;
        }
        const control::TickOutcome outcome = rhythm_.Wake(*cause);
        if (const std::optional<int> status = Show(outcome)) {
            return *status;
        }
    }
}

std::optional<int> HeadlessSession::Show(const control::TickOutcome& outcome) {
    if (outcome.errorBox != control::ErrorBox::None) {
        const bool badLogin = outcome.errorBox == control::ErrorBox::BadLogin;
        printer_.Error(badLogin ? options_.edition.badLoginText : options_.edition.noAnswerText);
        if (options_.once || !controller_.keepsConnection()) {
            return badLogin ? kExitBadLogin : kExitNoAnswer;
        }
        return std::nullopt;
    }
    ShowSleep(outcome.sleep);
    if (outcome.faceTurned && controller_.connected()) {
        printer_.State("access-granted");
    }
    if (outcome.figures) {
        ShowFigures(*outcome.figures);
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
    if (options_.once && outcome.figures) {
        Stop();
        return tools::kExitSuccess;
    }
    if (controller_.sessionState() == session::SessionState::Idle && !controller_.resumePending() &&
        (options_.once || !controller_.keepsConnection())) {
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

void HeadlessSession::ShowFigures(const control::FiguresNews& news) {
    if (news.balance) {
        printer_.Balance(*news.balance);
    }
    if (news.quotaMegabytes) {
        printer_.Quota(*news.quotaMegabytes);
    }
    for (const control::TrafficRow& row : news.rows) {
        printer_.Traffic(platform::Windows1251::ToUtf8(row.label), row.megabytes);
    }
}

void HeadlessSession::ShowMessage(const control::OperatorMessage& message) {
    printer_.Message(message.timeLine, platform::Windows1251::ToUtf8(message.text));
}

void HeadlessSession::Stop() {
    if (controller_.Close()) {
        printer_.State("logged-out");
    }
}

}  // namespace access_session
