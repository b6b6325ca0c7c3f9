/*
 * Runs a login session with no window and turns its events into printed lines. Run refuses
 * unusable settings first, ends after printing them under --check, and otherwise may publish the
 * status, logs in with the chosen or stored direction, then loops. Each pass waits for the session
 * rhythm's next wake or a stop signal, lets the rhythm act on that cause and hands the tick's
 * outcome to Show. Show prints the events in a fixed order and decides whether the program ends
 * and with which status. Stop logs out on a stop signal and after --once.
 */
#include "tools/access-session/HeadlessSession.h"

#include "platform/Windows1251.h"
#include "tools/access-session/SettingsCheck.h"
#include "tools/access-session/StopSignalWait.h"
#include "tools/common/ToolMain.h"

namespace access_session {

namespace {

// The name given with the published status, so that a reader knows which program holds the
// folder's session.
constexpr char kProgram[] = "access-session";

}  // namespace

// credentialPassword_ is taken from password.has_value() in the initializer list, before the body
// moves the text into the controller, so RefusedSettings can still tell which source to blame. The
// settings file is opened read-only.
HeadlessSession::HeadlessSession(const SessionOptions& options, EventPrinter& printer,
                                 platform::Clock clock,
                                 std::unique_ptr<platform::SleepMonitor> sleepMonitor,
                                 std::optional<std::string> password)
    : options_(options),
      credentialPassword_(password.has_value()),
      printer_(printer),
      controller_(options.edition, std::move(clock), platform::BootClock(), std::move(sleepMonitor),
                  control::AccessController::SettingsFile::ReadOnly),
      rhythm_(controller_) {
    if (password) {
        controller_.UsePassword(std::move(*password));
    }
}

// An unreadable cln.ini is a failure (exit 1), while readable settings that cannot work are a
// usage error (exit 2), as the usage text lists them.
std::optional<int> HeadlessSession::RefusedSettings() {
    if (controller_.settingsUnreadable()) {
        printer_.Fail(
            "unreadable-settings",
            "cln.ini cannot be read: it is not a regular file this user may read (a directory, "
            "a FIFO or a file without read permission)");
        return tools::kExitFailure;
    }
    const std::optional<std::string> problem =
        SettingsCheck::Problem(controller_.setupValues(), controller_.loginData(),
                               credentialPassword_ ? SettingsCheck::PasswordFrom::Credential
                                                   : SettingsCheck::PasswordFrom::SettingsFile);
    if (problem) {
        printer_.Fail("bad-settings", *problem);
        return tools::kExitUsage;
    }
    return std::nullopt;
}

int HeadlessSession::Run(const std::optional<std::string>& statusPlace) {
    if (const std::optional<int> status = RefusedSettings()) {
        return *status;
    }
    // The login is stored in Windows-1251 and is converted to UTF-8 before printing.
    if (options_.check) {
        const control::SetupValues values = controller_.setupValues();
        printer_.Checked("settings usable: server " + values.serverIp + ":" + values.portText +
                         ", login " + platform::Windows1251::ToUtf8(controller_.loginData().login));
        return tools::kExitSuccess;
    }
    if (statusPlace) {
        controller_.PublishStatusAt(*statusPlace, kProgram);
    }
    StopSignalWait stopSignals(printer_.outputDescriptor());
    // The state line names the direction only when the edition has directions; otherwise the empty
    // string tells State to leave it out.
    const control::Direction direction = options_.direction.value_or(controller_.StoredDirection());
    printer_.State("logging-in", options_.edition.hasDirections
                                     ? std::string(control::Directions::Of(direction).name)
                                     : std::string());
    controller_.ConnectStored(direction);

    for (;;) {
        const std::optional<control::SessionRhythm::Cause> cause =
            stopSignals.WaitFor(rhythm_.Next());
        // No cause means a stop signal came: the session logs out and the program ends with 0.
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

// Events print in a fixed order: an error box ends the tick alone; then sleep news, the granted
// line before any figures of the same tick, messages, a loss or logout, and a restart.
std::optional<int> HeadlessSession::Show(const control::TickOutcome& outcome) {
    if (outcome.errorBox != control::ErrorBox::None) {
        const bool badLogin = outcome.errorBox == control::ErrorBox::BadLogin;
        // This relies on the controller having a last error whenever a box is shown, because
        // value() throws on an empty optional.
        const control::SessionStatus::Error& error = controller_.lastError().value();
        printer_.Error(error.code, error.text);
        // With KeepConn and without --once, the error is printed and the loop goes on for the
        // controller to try again.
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
    // The sleep news already says "logged-out" when sleep logged the session out, so no second
    // state line is printed for it.
    if (outcome.faceTurned && !controller_.connected() && !outcome.sleep.loggedOut) {
        printer_.State(outcome.accessLost ? "connection-lost" : "logged-out");
        if (outcome.accessLost) {
            // The lost connection is also told as an error, which the printer shows in JSON only.
            printer_.Error("lost", options_.edition.lostText);
        }
    }
    if (outcome.restarted) {
        printer_.State("restarting");
    }
    // Under --once, the first statistics are the whole job: log out and end with 0.
    if (options_.once && outcome.figures) {
        Stop();
        return tools::kExitSuccess;
    }
    // An idle session with no pending resume will not start again by itself under --once or
    // without KeepConn, so the program ends with 4; resumePending keeps it running while waking
    // from sleep is still to log in.
    if (controller_.sessionState() == session::SessionState::Idle && !controller_.resumePending() &&
        (options_.once || !controller_.keepsConnection())) {
        if (outcome.sleep.noAnswer) {
            printer_.Error("no-answer", options_.edition.noAnswerText);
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
    // A copy, so that the labels can be converted to UTF-8 without changing the tick's own news.
    control::FiguresNews words = news;
    for (control::TrafficRow& row : words.rows) {
        row.label = platform::Windows1251::ToUtf8(row.label);
    }
    printer_.Figures(words, controller_.Status());
}

void HeadlessSession::ShowMessage(const control::OperatorMessage& message) {
    printer_.Message({.time = message.time, .text = platform::Windows1251::ToUtf8(message.text)},
                     message.timeLine);
}

void HeadlessSession::Stop() {
    // The printer is told only when Close returns true.
    if (controller_.Close()) {
        printer_.LoggedOutAtStop();
    }
}

}  // namespace access_session
