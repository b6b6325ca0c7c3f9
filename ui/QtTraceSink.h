#pragma once

#include "platform/Trace.h"

namespace ui {

// Routes the trace lines of the Qt-free layers into their logging categories, so that the
// usual logging rules switch them on and off. Installed for its own lifetime.
class QtTraceSink : public platform::TraceSink {
public:
    QtTraceSink();
    ~QtTraceSink() override;

    QtTraceSink(const QtTraceSink&) = delete;
    QtTraceSink& operator=(const QtTraceSink&) = delete;

    bool Enabled(platform::TraceLayer layer) const override;
    void Write(platform::TraceLayer layer, std::string_view line) override;
};

}  // namespace ui
