#pragma once

#include <string>
#include <string_view>

namespace platform {

// The layers whose trace lines can be switched on one by one.
enum class TraceLayer { Platform, Session, Settings, History, Controller };

// Where the Qt-free layers send their trace lines. None is installed by default, and then
// nothing is traced; the program installs one that honours the logging rules.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool Enabled(TraceLayer layer) const = 0;
    virtual void Write(TraceLayer layer, std::string_view line) = 0;
};

class Trace {
public:
    // The sink stays installed until replaced; nullptr removes it.
    static void Install(TraceSink* sink);

    static bool Enabled(TraceLayer layer);
    static void Write(TraceLayer layer, std::string_view line);

    // Writes the line that makeLine returns; makeLine runs only when the layer is traced.
    template <typename MakeLine>
    static void Line(TraceLayer layer, MakeLine makeLine) {
        if (Enabled(layer)) {
            Write(layer, makeLine());
        }
    }
};

}  // namespace platform
