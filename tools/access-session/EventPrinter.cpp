/*
 * Prints the session tool's events, one line each, either as JSON objects or as words. Each public
 * method builds an event with Event, which stamps version, time and type, and passes it to Emit
 * with its words. Emit picks one form by json_, and Write adds a journal priority prefix when the
 * stream goes to the journal. Some events exist in only one form: LoggedOutAtStop prints words
 * only and Final prints JSON only, while Fail also writes to the diagnostics stream.
 */
#include "tools/access-session/EventPrinter.h"

#include <utility>

#include "access/StatusJson.h"

namespace access_session {

namespace {

using control::JsonObject;
using control::StatusJson;

constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kProgramPrefix[] = "access-session: ";

// The journal's priorities, as sd-daemon prefixes.
constexpr char kJournalError[] = "<3>";
constexpr char kJournalWarning[] = "<4>";
constexpr char kJournalInfo[] = "<6>";

// The state's name in words: its dashes become spaces.
std::string Words(std::string_view name) {
    // "connection-lost" reads as "connection lost".
    std::string words(name);
    for (char& c : words) {
        if (c == '-') {
            c = ' ';
        }
    }
    return words;
}

// One event, one line: control characters of a message become spaces.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        // Only bytes below 0x20 are replaced, so tabs and newlines become spaces while DEL and
        // bytes of other code pages pass through.
        if (static_cast<unsigned char>(c) < kFirstPrintable) {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

EventPrinter::EventPrinter(Streams streams, bool json, platform::Clock clock)
    : streams_(streams), json_(json), clock_(std::move(clock)) {}

void EventPrinter::State(std::string_view state, const std::string& direction) {
    JsonObject fields = Event("state");
    fields.Text("state", state);
    std::string words = Words(state);
    if (!direction.empty()) {
        fields.Text("direction", direction);
        words += " (" + direction + ")";
    }
    // A lost connection is logged at warning level; every other state is info.
    Emit(fields, words, state == "connection-lost" ? Priority::Warning : Priority::Info);
}

void EventPrinter::Sleep(std::string_view phase, std::string_view state) {
    JsonObject fields = Event("sleep");
    fields.Text("phase", phase);
    std::string words(phase);
    if (!state.empty()) {
        fields.Text("state", state);
        words += ": " + Words(state);
    }
    Emit(fields, words);
}

void EventPrinter::Figures(const control::FiguresNews& news, const control::SessionStatus& status) {
    if (json_) {
        JsonObject fields = Event("statistics");
        StatusJson::AddFigures(fields, status);
        // JSON gets one statistics event with all of status's figures; in words, only the figures
        // present in news are printed, one line each.
        Emit(fields, {});
        return;
    }
    if (news.balance) {
        Emit({}, "balance: " + *news.balance);
    }
    if (news.quotaMegabytes) {
        Emit({}, "quota: " + *news.quotaMegabytes + " (M)");
    }
    for (const control::TrafficRow& row : news.rows) {
        Emit({}, "traffic: " + OneLine(row.label) + ": " + row.megabytes + " (M)");
    }
}

void EventPrinter::Message(const control::SessionStatus::Message& message,
                           const std::string& timeLine) {
    Emit(Event("message").Text("sent", StatusJson::Time(message.time)).Text("text", message.text),
         "message at " + timeLine + ": " + OneLine(message.text));
}

void EventPrinter::Error(std::string_view code, const std::string& text) {
    // In word mode a "lost" error prints nothing, while in JSON it is still emitted.
    if (code == "lost" && !json_) {
        return;
    }
    Emit(Event("error").Text("code", code).Text("text", text), "error: " + text, Priority::Error);
}

void EventPrinter::LoggedOutAtStop() {
    if (!json_) {
        State("logged-out");
    }
}

void EventPrinter::Checked(const std::string& text) {
    Emit(Event("check").Text("text", text), text);
}

void EventPrinter::Fail(std::string_view code, const std::string& text) {
    // The journal copy leaves out the program prefix; otherwise each diagnostic starts with
    // "access-session: ".
    Write(streams_.diagnostics, streams_.diagnosticsJournal, Priority::Error,
          streams_.diagnosticsJournal ? text : kProgramPrefix + text);
    if (json_) {
        Emit(Event("error").Text("code", code).Text("text", text), {}, Priority::Error);
    }
}

void EventPrinter::Final(int status) {
    if (json_) {
        Emit(Event("state")
                 .Text("state", "logged-out")
                 .Boolean("final", true)
                 .Integer("status", status),
             {});
    }
}

JsonObject EventPrinter::Event(std::string_view type) const {
    JsonObject event;
    event.Integer("version", StatusJson::kVersion)
        .Text("time", StatusJson::Time(clock_()))
        .Text("type", type);
    return event;
}

void EventPrinter::Emit(const JsonObject& event, const std::string& words, Priority priority) {
    // Both forms are built by the caller, but only the one json_ selects is written.
    Write(streams_.out, streams_.outJournal, priority, json_ ? event.Closed() : words);
}

void EventPrinter::Write(tools::TextOut& stream, bool journal, Priority priority,
                         const std::string& line) {
    // Only journal streams get the sd-daemon priority prefix; other streams receive the line bare.
    if (journal) {
        switch (priority) {
            case Priority::Error:
                stream << kJournalError;
                break;
            case Priority::Warning:
                stream << kJournalWarning;
                break;
            case Priority::Info:
                stream << kJournalInfo;
                break;
        }
    }
    stream.Line(line);
}

}  // namespace access_session
