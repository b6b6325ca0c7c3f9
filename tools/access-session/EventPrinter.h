#pragma once

#include <string>
#include <string_view>

#include "access/AccessResults.h"
#include "access/JsonObject.h"
#include "access/SessionStatus.h"
#include "platform/Clock.h"
#include "tools/common/TextOut.h"

namespace access_session {

// Tells the session's events, one line each, flushed at once: as words for a person or a log,
// or as JSON objects for status bars and scripts (docs/json.md). Texts arrive as UTF-8.
// Failures of the program itself go to the diagnostic stream too. A stream that the journal
// reads carries each line's priority.
class EventPrinter {
public:
    struct Streams {
        tools::TextOut& out;
        tools::TextOut& diagnostics;
        // Each is the journal's.
        bool outJournal = false;
        bool diagnosticsJournal = false;
    };

    // clock: the time of each event, in seconds since 1970.
    EventPrinter(Streams streams, bool json, platform::Clock clock);

    // state: logging-in, access-granted, connection-lost, restarting, logged-out. direction,
    // when not empty, is the direction of a login.
    void State(std::string_view state, const std::string& direction = {});
    // phase: sleeping or resumed; state, when not empty, what the session did: logged-out,
    // logging-in.
    void Sleep(std::string_view phase, std::string_view state);
    // A statistics reply: as words, the figures that are news; as JSON, all of them.
    void Figures(const control::FiguresNews& news, const control::SessionStatus& status);
    void Message(const control::SessionStatus::Message& message, const std::string& timeLine);
    // A failed login, in the words of the window's box, or a lost connection (told as JSON
    // only: the words have a state line for it); code as in the status document.
    void Error(std::string_view code, const std::string& text);
    // A granted session logged out at a stop signal: the words say so; JSON says it in the
    // final event that follows.
    void LoggedOutAtStop();
    // What --check found: the settings can be used.
    void Checked(const std::string& text);
    // Why the program cannot go on, with a code for programs.
    void Fail(std::string_view code, const std::string& text);
    // The last event of every run, however it ends: the session is logged out and the
    // program ends with status. JSON only.
    void Final(int status);

    // The descriptor the events go to; -1 when they are kept for a test.
    int outputDescriptor() const { return streams_.out.descriptor(); }

private:
    enum class Priority { Error, Warning, Info };

    // The event as a line of words or as JSON, whichever is printed.
    void Emit(const control::JsonObject& event, const std::string& words,
              Priority priority = Priority::Info);
    void Write(tools::TextOut& stream, bool journal, Priority priority, const std::string& line);
    // A JSON event with its first fields, version, time and type, for the rest to follow.
    control::JsonObject Event(std::string_view type) const;

    Streams streams_;
    bool json_;
    platform::Clock clock_;
};

}  // namespace access_session
