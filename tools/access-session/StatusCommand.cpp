#include "tools/access-session/StatusCommand.h"

#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "access/StatusJson.h"
#include "platform/RegularFile.h"
#include "tools/access-session/StatusDocument.h"
#include "tools/access-session/StopSignalWait.h"

namespace access_session {

namespace {

constexpr char kGranted[] = "access-granted";
constexpr char kNoSessionWords[] = "no session";
// Far more than a document of the most classes a reply may carry: anything larger is no
// document of the session's.
constexpr std::size_t kMostDocumentBytes = 1024 * 1024;
// How long one wait lasts before it is taken up again; nothing is read on its account.
constexpr std::chrono::hours kLongWait{1};

// The document's name within its folder, and the folder.
std::string FileName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// A descriptor that becomes readable when the process ends; -1 where there is none.
int ProcessDescriptor(int pid) {
    return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
}

// Reads what inotify has and tells whether any of it concerns name.
bool Concerns(int descriptor, const std::string& name) {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool concerns = false;
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.data(), buffer.size());
        if (length <= 0) {
            return concerns;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            if (event->len > 0 && name == event->name) {
                concerns = true;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

StatusCommand::StatusCommand(tools::TextOut& out, tools::TextOut& errors, bool json,
                             std::optional<std::string> place)
    : out_(out), errors_(errors), json_(json), place_(std::move(place)) {}

StatusCommand::Reading StatusCommand::NoSession() const {
    // What a reader of the JSON is told when no program runs the session.
    const std::string json = control::JsonObject()
                                 .Integer("version", control::StatusJson::kVersion)
                                 .Text("state", "none")
                                 .Closed();
    return {kExitNoSession, json_ ? json : kNoSessionWords, -1};
}

StatusCommand::Reading StatusCommand::Read() const {
    const Reading none = NoSession();
    if (!place_) {
        return none;
    }
    platform::FileState state = platform::FileState::Readable;
    const std::optional<std::string> text = platform::RegularFile::ReadWhole(*place_, state);
    if (!text) {
        return state == platform::FileState::Missing
                   ? none
                   : Reading{kExitUnreadable, "the status cannot be read: " + *place_, -1};
    }
    const std::optional<StatusDocument> document =
        text->size() <= kMostDocumentBytes ? StatusDocument::Parse(*text) : std::nullopt;
    if (!document || document->Number("version") != control::StatusJson::kVersion) {
        return {kExitUnreadable, "the status is not a document of this version: " + *place_, -1};
    }
    const long long pid = document->Number("pid").value_or(0);
    // A holder killed outright leaves its document behind.
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
        return none;
    }
    std::string line = json_ ? std::string(*text) : document->Text("summary");
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return {document->Text("state") == kGranted ? kExitGranted : kExitNotGranted, line,
            static_cast<int>(pid)};
}

void StatusCommand::Show(const Reading& reading) {
    if (reading.status == kExitUnreadable) {
        errors_.Line("access-session: " + reading.line);
    } else {
        out_.Line(reading.line);
    }
}

int StatusCommand::Print() {
    const Reading reading = Read();
    Show(reading);
    return reading.status;
}

int StatusCommand::Watch() {
    StopSignalWait stopSignals(out_.descriptor());
    const int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (!place_ || changes < 0 ||
        ::inotify_add_watch(changes, Folder(*place_).c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0) {
        if (changes >= 0) {
            ::close(changes);
        }
        return Print();
    }
    const std::string name = FileName(*place_);
    Reading shown = ReadFollowing(-1);
    Show(shown);
    for (;;) {
        const auto wake =
            stopSignals.WaitUntil(std::chrono::steady_clock::now() + kLongWait, changes, holder_);
        if (wake == StopSignalWait::Wake::Stop) {
            break;
        }
        if (wake == StopSignalWait::Wake::Deadline ||
            (wake == StopSignalWait::Wake::FirstReadable && !Concerns(changes, name))) {
            continue;
        }
        if (wake == StopSignalWait::Wake::SecondReadable) {
            ended_ = shown.pid;
        }
        const Reading reading = ReadFollowing(shown.pid);
        if (reading.line != shown.line) {
            Show(reading);
        }
        shown = reading;
    }
    Unfollow();
    ::close(changes);
    return shown.status;
}

StatusCommand::Reading StatusCommand::ReadFollowing(int followed) {
    const Reading reading = Read();
    // An ended holder not yet reaped by its parent still answers a signal; its document says
    // nothing any more.
    if (reading.pid > 0 && reading.pid == ended_) {
        Unfollow();
        return NoSession();
    }
    if (reading.pid != followed) {
        Unfollow();
        holder_ = ProcessDescriptor(reading.pid);
        // It ended since it was read.
        if (reading.pid > 0 && holder_ < 0) {
            return NoSession();
        }
    }
    return reading;
}

void StatusCommand::Unfollow() {
    if (holder_ >= 0) {
        ::close(holder_);
        holder_ = -1;
    }
}

}  // namespace access_session
