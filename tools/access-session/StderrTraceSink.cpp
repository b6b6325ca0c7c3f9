/*
 * Routes the platform's trace lines to the diagnostics stream for as long as a sink object exists.
 * The constructor installs the object as the trace sink and the destructor uninstalls it, so the
 * object must outlive any tracing in between. Every layer is enabled. Each line is prefixed either
 * with the journal's debug marker or with the program's name, and then with the layer's name.
 */
#include "tools/access-session/StderrTraceSink.h"

#include <string>

namespace access_session {

namespace {

constexpr char kJournalDebug[] = "<7>";

std::string_view LayerName(platform::TraceLayer layer) {
    switch (layer) {
        case platform::TraceLayer::Platform:
            return "platform";
        case platform::TraceLayer::Session:
            return "session";
        case platform::TraceLayer::Settings:
            return "settings";
        case platform::TraceLayer::History:
            return "history";
        case platform::TraceLayer::Controller:
            return "controller";
    }
    // Reached only for a value outside the listed layers.
    return "?";
}

}  // namespace

StderrTraceSink::StderrTraceSink(tools::TextOut& diagnostics, bool journal)
    : diagnostics_(diagnostics), journal_(journal) {
    platform::Trace::Install(this);
}

StderrTraceSink::~StderrTraceSink() {
    platform::Trace::Install(nullptr);
}

bool StderrTraceSink::Enabled(platform::TraceLayer) const {
    return true;
}

void StderrTraceSink::Write(platform::TraceLayer layer, std::string_view line) {
    // With journal set, a session line comes out as "<7>session: ...". Without it, the same line
    // comes out as "access-session: session: ...".
    std::string text = journal_ ? kJournalDebug : "access-session: ";
    text.append(LayerName(layer)).append(": ").append(line);
    diagnostics_.Line(text);
}

}  // namespace access_session
