/*
 * Holds one process-wide sink pointer that Install replaces and that Enabled and Write consult, so
 * with no sink installed every trace call does nothing.
 */
#include "platform/Trace.h"

namespace platform {

namespace {

TraceSink* installedSink = nullptr;

}  // namespace

void Trace::Install(TraceSink* sink) {
    installedSink = sink;
}

bool Trace::Enabled(TraceLayer layer) {
    return installedSink != nullptr && installedSink->Enabled(layer);
}

void Trace::Write(TraceLayer layer, std::string_view line) {
    if (Enabled(layer)) {
        installedSink->Write(layer, line);
    }
}

}  // namespace platform
