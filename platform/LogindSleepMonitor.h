#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/SleepMonitor.h"

namespace platform {

// The login manager's sleep signal and delay inhibitor on the system bus. Nothing blocks: the
// bus is read when its descriptor is readable, and the calls go out asynchronously.
class LogindSleepMonitor : public SleepMonitor {
public:
    // Null, with a trace line, when the system bus cannot be reached.
    static std::unique_ptr<LogindSleepMonitor> Open();
    ~LogindSleepMonitor() override;

    LogindSleepMonitor(const LogindSleepMonitor&) = delete;
    LogindSleepMonitor& operator=(const LogindSleepMonitor&) = delete;

    int descriptor() const override;
    bool wantsProcessing() const override;
    std::vector<Event> Process() override;
    void HoldSleep(bool hold) override;

private:
    explicit LogindSleepMonitor(sd_bus* bus);

    void RequestInhibitor();
    void ReleaseInhibitor();
    // Closes the bus, so that nothing more is watched; what, when given, is why.
    void Abandon(const char* what, int error);

    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnInhibitReply(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnOwnerReply(sd_bus_message* message, void* self, sd_bus_error* error);

    sd_bus* bus_;
    sd_bus_slot* signalSlot_ = nullptr;
    sd_bus_slot* inhibitCall_ = nullptr;
    sd_bus_slot* ownerChangeSlot_ = nullptr;
    sd_bus_slot* ownerCall_ = nullptr;
    // The unique name that owns the login manager's name now; empty while nobody does.
    std::string owner_;
    int inhibitor_ = -1;
    bool holdWanted_ = false;
    std::vector<Event> events_;
};

}  // namespace platform
