#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "platform/Clock.h"
#include "platform/DirectoryLock.h"
#include "platform/LogindSleepMonitor.h"
#include "platform/ProcessMemory.h"
#include "tools/access-session/EventPrinter.h"
#include "tools/access-session/HeadlessSession.h"
#include "tools/access-session/SessionOptions.h"
#include "tools/common/ToolMain.h"

namespace {

constexpr char kProgram[] = "access-session";

int RunSession(const access_session::SessionOptions& options) {
    // Under systemd the standard error goes to the journal, which reads priorities from it.
    const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
    access_session::EventPrinter printer(std::cout, std::cerr, options.json, journal);
    platform::ProcessMemory::KeepPrivate();
    if (::chdir(options.directory.c_str()) != 0) {
        printer.Fail("cannot use the folder " + options.directory);
        return tools::kExitFailure;
    }
    // Before anything is read: one session per folder, whichever program runs it.
    const platform::DirectoryLock lock(kProgram);
    if (!lock.held()) {
        printer.Fail(lock.holder() + " already runs the session of " + options.directory);
        return tools::kExitFailure;
    }
    access_session::HeadlessSession session(options, printer, platform::SystemClock(),
                                            platform::LogindSleepMonitor::Open());
    return session.Run();
}

}  // namespace

int main(int argc, char** argv) {
    return tools::ToolMain<access_session::SessionOptions>(kProgram, argc, argv, RunSession);
}
