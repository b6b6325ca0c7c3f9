#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "access/AccessController.h"
#include "access/StatusPublisher.h"
#include "platform/Clock.h"
#include "platform/DirectoryLock.h"
#include "platform/ProcessMemory.h"
#include "platform/RegularFile.h"
#include "platform/SleepMonitors.h"
#include "tools/access-session/EventPrinter.h"
#include "tools/access-session/HeadlessSession.h"
#include "tools/access-session/JournalStream.h"
#include "tools/access-session/SessionOptions.h"
#include "tools/access-session/StatusCommand.h"
#include "tools/access-session/StderrTraceSink.h"
#include "tools/common/PasswordSource.h"
#include "tools/common/TextOut.h"
#include "tools/common/ToolMain.h"

namespace {

constexpr char kProgram[] = "access-session";

// The session of the current directory, or only its settings checked.
int RunInFolder(const access_session::SessionOptions& options,
                access_session::EventPrinter& printer) {
    platform::FileState settingsFile = platform::FileState::Readable;
    const int descriptor = platform::RegularFile::OpenForReading(
        control::AccessController::kSettingsFileName, settingsFile);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (settingsFile == platform::FileState::Missing) {
        printer.Fail("no-settings", "there is no cln.ini in " + options.directory +
                                        ": write one with access-client-setup --dir " +
                                        options.directory);
        return tools::kExitUsage;
    }
    tools::PasswordSource::Reading credential = tools::PasswordSource::FromCredential();
    if (!credential.error.empty()) {
        printer.Fail("bad-settings", credential.error);
        return tools::kExitUsage;
    }
    // Before anything is read: one session per folder, whichever program runs it. Checking
    // the settings logs in nowhere and needs no lock.
    std::optional<platform::DirectoryLock> lock;
    if (!options.check) {
        lock.emplace(kProgram);
        if (!lock->held()) {
            printer.Fail("busy",
                         lock->holder() + " already runs the session of " + options.directory);
            return tools::kExitFailure;
        }
    }
    access_session::HeadlessSession session(
        options, printer, platform::SystemClock(),
        options.check ? nullptr : platform::SleepMonitors::OpenSystem(),
        std::move(credential.password));
    return session.Run(control::StatusPublisher::Place());
}

int RunSession(const access_session::SessionOptions& options) {
    // A reader of the lines that goes away must not end a session before it logs out: the
    // session's wait sees the pipe's end, and a line written meanwhile is lost, not fatal.
    std::signal(SIGPIPE, SIG_IGN);
    // Under systemd the output goes to the journal, which reads priorities from it.
    const bool outJournal = access_session::JournalStream::Carries(STDOUT_FILENO);
    const bool diagnosticsJournal = access_session::JournalStream::Carries(STDERR_FILENO);
    tools::TextOut out(stdout);
    tools::TextOut diagnostics(stderr);
    std::optional<access_session::StderrTraceSink> trace;
    if (options.verbose) {
        trace.emplace(diagnostics, diagnosticsJournal);
    }
    platform::ProcessMemory::KeepPrivate();
    access_session::EventPrinter printer({out, diagnostics, outJournal, diagnosticsJournal},
                                         options.json, platform::SystemClock());
    if (::chdir(options.directory.c_str()) != 0) {
        printer.Fail("bad-folder",
                     "cannot use the folder " + options.directory + ": " + std::strerror(errno));
        printer.Final(tools::kExitFailure);
        return tools::kExitFailure;
    }
    if (options.status) {
        access_session::StatusCommand command(out, diagnostics, options.json,
                                              control::StatusPublisher::Place());
        return options.watch ? command.Watch() : command.Print();
    }
    const int status = RunInFolder(options, printer);
    printer.Final(status);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::ToolMain<access_session::SessionOptions>(kProgram, argc, argv, RunSession);
}
