#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace access_session {

// Tells the session's events, one line each, flushed at once: as words for a person or a log,
// or as JSON objects with a "type" for status bars and scripts. Texts arrive as UTF-8.
// Failures of the program itself go to the diagnostic stream, with the journal's priority
// when it reads that stream.
class EventPrinter {
public:
    EventPrinter(std::ostream& out, std::ostream& diagnostics, bool json, bool journal);

    // state: logging-in, access-granted, connection-lost, restarting, logged-out. detail, when
    // not empty, is the direction of a login.
    void State(std::string_view state, const std::string& detail = {});
    // phase: sleeping or resumed; state, when not empty, what the session did: logged-out,
    // logging-in.
    void Sleep(std::string_view phase, std::string_view state);
    void Balance(const std::string& text);
    void Quota(const std::string& megabytes);
    void Traffic(const std::string& label, const std::string& megabytes);
    void Message(const std::string& timeLine, const std::string& text);
    // A failed login, in the words of the window's box.
    void Error(const std::string& text);

    // Why the program cannot go on.
    void Fail(const std::string& text);

    // text as a JSON string, quotes included.
    static std::string JsonString(std::string_view text);

private:
    using Field = std::pair<std::string_view, std::string>;
    void Emit(std::string_view type, std::initializer_list<Field> fields, const std::string& words);

    std::ostream& out_;
    std::ostream& diagnostics_;
    bool json_;
    bool journal_;
};

}  // namespace access_session
