#pragma once

#include <memory>
#include <optional>

#include "access/AccessController.h"
#include "access/SessionRhythm.h"
#include "platform/Clock.h"
#include "platform/SleepMonitor.h"
#include "tools/access-session/EventPrinter.h"
#include "tools/access-session/SessionOptions.h"

namespace access_session {

// The window's session without the window: the same controller, ticked once a second, with
// each event printed instead of shown. Without KeepConn nothing would ever start a session
// that ended, so a failed login or a lost connection ends the program, for a service manager
// to start it again.
class HeadlessSession {
public:
    static constexpr int kExitBadLogin = 3;
    static constexpr int kExitNoAnswer = 4;

    // Works in the current directory, whose settings the controller reads and whose history
    // it keeps; the sleep monitor, where there is one, tells of the machine's sleep. password,
    // when given, is used instead of the stored one.
    HeadlessSession(const SessionOptions& options, EventPrinter& printer, platform::Clock clock,
                    std::unique_ptr<platform::SleepMonitor> sleepMonitor,
                    std::optional<std::string> password);

    // Checks the settings; with --check that is all, otherwise it logs in and runs until the
    // session ends or a stop signal comes, publishing its status at statusPlace when there is
    // one. The exit status.
    int Run(const std::optional<std::string>& statusPlace);

private:
    // What one tick said; an exit status when the program is to end.
    std::optional<int> Show(const control::TickOutcome& outcome);
    // The machine's sleep and waking, with what the session did about them.
    void ShowSleep(const control::SleepNews& news);
    // Balance, quota and traffic classes, each when it is new or has changed.
    void ShowFigures(const control::FiguresNews& news);
    void ShowMessage(const control::OperatorMessage& message);
    // Logs out when access is granted and says so.
    void Stop();

    // The settings cannot log in, said; the exit status then.
    std::optional<int> RefusedSettings();

    const SessionOptions& options_;
    bool credentialPassword_;
    EventPrinter& printer_;
    control::AccessController controller_;
    control::SessionRhythm rhythm_;
};

}  // namespace access_session
