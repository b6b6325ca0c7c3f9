/*
 * Follows the login manager on the system bus through sd-bus: its PrepareForSleep signals become
 * Sleeping and Resumed events, which the callbacks queue and Process hands over, and HoldSleep
 * takes or gives up a delay inhibitor. A sleep signal counts only when it is broadcast by the
 * connection that currently owns the login manager's name. That owner is learned from a
 * GetNameOwner reply and kept up to date by NameOwnerChanged signals. The loop's owner polls
 * descriptor() and calls Process when it is ready or when wantsProcessing() asks. A bus failure
 * abandons everything, after which descriptor() is -1.
 */
#include "platform/LogindSleepMonitor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Trace.h"

namespace platform {

namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kBusInterface[] = "org.freedesktop.DBus";
// Only the owner changes of the login manager's name are wanted, not every connection's.
constexpr char kOwnerChangeMatch[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.login1'";
constexpr char kPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
constexpr char kSleepSignal[] = "PrepareForSleep";
constexpr char kInhibitMethod[] = "Inhibit";
constexpr char kInhibitWhat[] = "sleep";
constexpr char kInhibitWhy[] = "Logging out of the access server before the machine sleeps";
constexpr char kInhibitMode[] = "delay";
// The login manager lets a sleep wait a few seconds at most; a reply later than that is of
// no use.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
// The lowest descriptor a kept inhibitor may take: never one of the standard streams.
constexpr int kLowestKeptDescriptor = 3;

void TraceLine(const std::string& text) {
    Trace::Line(TraceLayer::Platform, [&text] { return "sleep monitor: " + text; });
}

// sd-bus reports failures as negative errno values while errno itself is positive; both give the
// same text.
std::string ErrorText(int error) {
    return std::strerror(error < 0 ? -error : error);
}

}  // namespace

// Returns null when any step fails; the half-built monitor is then destroyed, and its destructor
// drops the slots and closes the bus.
std::unique_ptr<LogindSleepMonitor> LogindSleepMonitor::Open() {
    sd_bus* bus = nullptr;
    const int opened = sd_bus_open_system(&bus);
    if (opened < 0) {
        TraceLine("no system bus: " + ErrorText(opened));
        return nullptr;
    }
    std::unique_ptr<LogindSleepMonitor> monitor(new LogindSleepMonitor(bus));
    // The async forms only queue the AddMatch call, so success here means it was sent, not that
    // the bus agreed.
    const int matched =
        sd_bus_match_signal_async(bus, &monitor->signalSlot_, kService, kPath, kManager,
                                  kSleepSignal, OnPrepareForSleep, nullptr, monitor.get());
    if (matched < 0) {
        TraceLine("cannot follow the sleep signal: " + ErrorText(matched));
        return nullptr;
    }
    // The library cannot tell a signal of the login manager's name from one that another
    // connection sent straight to this one, so the name's owner is followed here.
    int followed = sd_bus_add_match_async(bus, &monitor->ownerChangeSlot_, kOwnerChangeMatch,
                                          OnOwnerChanged, nullptr, monitor.get());
    if (followed >= 0) {
        // Asked only after the change match is in place, so a change that follows the lookup still
        // arrives; a change seen before this reply wins, since the reply only fills an empty
        // owner_.
        followed = sd_bus_call_method_async(bus, &monitor->ownerCall_, kBusService, kBusPath,
                                            kBusInterface, "GetNameOwner", OnOwnerReply,
                                            monitor.get(), "s", kService);
    }
    if (followed < 0) {
        TraceLine("cannot follow the login manager: " + ErrorText(followed));
        return nullptr;
    }
    return monitor;
}

LogindSleepMonitor::LogindSleepMonitor(sd_bus* bus) : bus_(bus) {}

LogindSleepMonitor::~LogindSleepMonitor() {
    Abandon(nullptr, 0);
}

int LogindSleepMonitor::descriptor() const {
    return bus_ != nullptr ? sd_bus_get_fd(bus_) : -1;
}

// sd_bus_get_events is negative on failure, hence the test for a positive value; POLLOUT means
// there is queued output to flush.
bool LogindSleepMonitor::wantsProcessing() const {
    if (bus_ == nullptr) {
        return false;
    }
    const int events = sd_bus_get_events(bus_);
    return inhibitCall_ != nullptr || (events > 0 && (events & POLLOUT) != 0);
}

// Runs sd-bus until it has nothing more to do (0) or fails. A failure abandons the bus, which ends
// the loop; events queued before it are still returned, and the queue is left empty.
std::vector<SleepMonitor::Event> LogindSleepMonitor::Process() {
    while (bus_ != nullptr) {
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) {
            Abandon("the system bus failed", processed);
        }
        if (processed <= 0) {
            break;
        }
    }
    return std::exchange(events_, {});
}

// Acts only on a change, so a failed request is not retried until hold goes false and back to
// true.
void LogindSleepMonitor::HoldSleep(bool hold) {
    if (hold == holdWanted_) {
        return;
    }
    holdWanted_ = hold;
    if (hold) {
        RequestInhibitor();
    } else {
        ReleaseInhibitor();
    }
}

// Nothing to do without a bus, with a delay already held, or with a request still pending.
void LogindSleepMonitor::RequestInhibitor() {
    if (bus_ == nullptr || inhibitor_ >= 0 || inhibitCall_ != nullptr) {
        return;
    }
    sd_bus_message* call = nullptr;
    int result =
        sd_bus_message_new_method_call(bus_, &call, kService, kPath, kManager, kInhibitMethod);
    if (result >= 0) {
        result = sd_bus_message_append(call, "ssss", kInhibitWhat, program_invocation_short_name,
                                       kInhibitWhy, kInhibitMode);
    }
    if (result >= 0) {
        result = sd_bus_call_async(bus_, &inhibitCall_, call, OnInhibitReply, this,
                                   kCallTimeoutMicroseconds);
    }
    // The local reference is dropped on every path, whether the call was sent or not.
    sd_bus_message_unref(call);
    if (result < 0) {
        TraceLine("cannot ask for a sleep delay: " + ErrorText(result));
    }
}

// Closing the inhibitor descriptor is what ends the delay for the login manager.
void LogindSleepMonitor::ReleaseInhibitor() {
    // A request still under way is forgotten: its reply, inhibitor and all, is dropped.
    inhibitCall_ = sd_bus_slot_unref(inhibitCall_);
    if (inhibitor_ >= 0) {
        ::close(inhibitor_);
        inhibitor_ = -1;
        TraceLine("sleep delay released");
    }
}

// Each unref returns null, so a later Abandon, such as the destructor's after a bus failure, finds
// nothing left to drop; the inhibitor goes before the bus is closed.
void LogindSleepMonitor::Abandon(const char* what, int error) {
    if (what != nullptr) {
        TraceLine(std::string(what) + ": " + ErrorText(error));
    }
    ReleaseInhibitor();
    signalSlot_ = sd_bus_slot_unref(signalSlot_);
    ownerChangeSlot_ = sd_bus_slot_unref(ownerChangeSlot_);
    ownerCall_ = sd_bus_slot_unref(ownerCall_);
    bus_ = sd_bus_close_unref(bus_);
}

// A signal with a destination was sent to this connection alone; while owner_ is still unknown, no
// signal is accepted.
int LogindSleepMonitor::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* monitor = static_cast<LogindSleepMonitor*>(self);
    const char* sender = sd_bus_message_get_sender(message);
    // The login manager announces a sleep to everyone; any local user can send a signal to
    // this connection alone, or broadcast one from a connection that is not the manager's.
    if (sd_bus_message_get_destination(message) != nullptr || sender == nullptr ||
        monitor->owner_.empty() || monitor->owner_ != sender) {
        TraceLine(std::string("a sleep signal not from the login manager ignored, from ") +
                  (sender != nullptr ? sender : "nobody"));
        return 0;
    }
    int sleeping = 0;
    // The flag is true before the machine sleeps and false after it wakes.
    if (sd_bus_message_read(message, "b", &sleeping) < 0) {
        TraceLine("a sleep signal without its flag ignored");
        return 0;
    }
    monitor->events_.push_back(sleeping != 0 ? Event::Sleeping : Event::Resumed);
    return 0;
}

// The match already names the login manager, but a signal could be sent straight to this
// connection, so sender, destination and name are checked again. An empty new owner leaves owner_
// empty, and sleep signals are refused until a new owner appears.
int LogindSleepMonitor::OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    // Only the bus itself speaks for the names on it.
    const char* sender = sd_bus_message_get_sender(message);
    if (sd_bus_message_get_destination(message) != nullptr || sender == nullptr ||
        std::strcmp(sender, kBusService) != 0) {
        return 0;
    }
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0 ||
        std::strcmp(name, kService) != 0) {
        return 0;
    }
    static_cast<LogindSleepMonitor*>(self)->owner_ = newOwner;
    TraceLine(std::string("the login manager is ") + (*newOwner != '\0' ? newOwner : "gone"));
    return 0;
}

int LogindSleepMonitor::OnOwnerReply(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* monitor = static_cast<LogindSleepMonitor*>(self);
    monitor->ownerCall_ = sd_bus_slot_unref(monitor->ownerCall_);
    const char* owner = nullptr;
    // No owner is an error reply: nobody is the login manager until the name changes hands.
    if (sd_bus_message_get_error(message) == nullptr &&
        sd_bus_message_read(message, "s", &owner) >= 0 && monitor->owner_.empty()) {
        monitor->owner_ = owner;
        TraceLine(std::string("the login manager is ") + owner);
    }
    return 0;
}

int LogindSleepMonitor::OnInhibitReply(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* monitor = static_cast<LogindSleepMonitor*>(self);
    monitor->inhibitCall_ = sd_bus_slot_unref(monitor->inhibitCall_);
    // A refusal is only traced; holding stays wanted, so no new request follows on its own.
    if (const sd_bus_error* refusal = sd_bus_message_get_error(message)) {
        TraceLine(std::string("no sleep delay: ") +
                  (refusal->message != nullptr ? refusal->message : refusal->name));
        return 0;
    }
    int received = -1;
    if (sd_bus_message_read(message, "h", &received) < 0) {
        TraceLine("a sleep delay reply without its descriptor ignored");
        return 0;
    }
    // The reply owns its descriptor and closes it with itself.
    const int kept = ::fcntl(received, F_DUPFD_CLOEXEC, kLowestKeptDescriptor);
    if (kept < 0) {
        TraceLine("cannot keep the sleep delay: " + ErrorText(errno));
        return 0;
    }
    // When hold is no longer wanted by the time the reply comes, the copy is closed at once.
    if (!monitor->holdWanted_) {
        ::close(kept);
        return 0;
    }
    monitor->inhibitor_ = kept;
    TraceLine("sleep delay taken");
    return 0;
}

}  // namespace platform
