#pragma once

#include <string_view>

#include "platform/Trace.h"
#include "tools/common/TextOut.h"

namespace access_session {

// --verbose: every layer's trace lines on the standard error, marked as debug lines where the
// journal reads it. Installed while it lives.
class StderrTraceSink : public platform::TraceSink {
public:
    // diagnostics: the standard error's stream; journal: whether the journal reads it.
    StderrTraceSink(tools::TextOut& diagnostics, bool journal);
    ~StderrTraceSink() override;

    StderrTraceSink(const StderrTraceSink&) = delete;
    StderrTraceSink& operator=(const StderrTraceSink&) = delete;

    bool Enabled(platform::TraceLayer layer) const override;
    void Write(platform::TraceLayer layer, std::string_view line) override;

private:
    tools::TextOut& diagnostics_;
    bool journal_;
};

}  // namespace access_session
