#include "tools/access-session/EventPrinter.h"

#include <array>
#include <cstdio>

namespace access_session {

namespace {

// The journal's priority prefix for errors.
constexpr char kJournalError[] = "<3>";
constexpr unsigned char kFirstPrintable = 0x20;

// The state's name in words: its dashes become spaces.
std::string Words(std::string_view name) {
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
        if (static_cast<unsigned char>(c) < kFirstPrintable) {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

EventPrinter::EventPrinter(std::ostream& out, std::ostream& diagnostics, bool json, bool journal)
    : out_(out), diagnostics_(diagnostics), json_(json), journal_(journal) {}

void EventPrinter::State(std::string_view state, const std::string& detail) {
    if (detail.empty()) {
        Emit("state", {{"state", std::string(state)}}, Words(state));
    } else {
        Emit("state", {{"state", std::string(state)}, {"direction", detail}},
             Words(state) + " (" + detail + ")");
    }
}

void EventPrinter::Sleep(std::string_view phase, std::string_view state) {
    if (state.empty()) {
        Emit("sleep", {{"phase", std::string(phase)}}, std::string(phase));
    } else {
        Emit("sleep", {{"phase", std::string(phase)}, {"state", std::string(state)}},
             std::string(phase) + ": " + Words(state));
    }
}

void EventPrinter::Balance(const std::string& text) {
    Emit("balance", {{"balance", text}}, "balance: " + text);
}

void EventPrinter::Quota(const std::string& megabytes) {
    Emit("quota", {{"megabytes", megabytes}}, "quota: " + megabytes + " (M)");
}

void EventPrinter::Traffic(const std::string& label, const std::string& megabytes) {
    Emit("traffic", {{"class", label}, {"megabytes", megabytes}},
         "traffic: " + OneLine(label) + ": " + megabytes + " (M)");
}

void EventPrinter::Message(const std::string& timeLine, const std::string& text) {
    Emit("message", {{"time", timeLine}, {"text", text}},
         "message at " + timeLine + ": " + OneLine(text));
}

void EventPrinter::Error(const std::string& text) {
    Emit("error", {{"text", text}}, "error: " + text);
}

void EventPrinter::Fail(const std::string& text) {
    diagnostics_ << (journal_ ? kJournalError : "access-session: ") << text << std::endl;
}

std::string EventPrinter::JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < kFirstPrintable) {
                    std::array<char, 8> escape{};
                    std::snprintf(escape.data(), escape.size(), "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    json += escape.data();
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

void EventPrinter::Emit(std::string_view type, std::initializer_list<Field> fields,
                        const std::string& words) {
    if (!json_) {
        out_ << words << std::endl;
        return;
    }
    std::string line = "{\"type\":" + JsonString(type);
    for (const auto& [name, value] : fields) {
        line += "," + JsonString(name) + ":" + JsonString(value);
    }
    out_ << line << "}" << std::endl;
}

}  // namespace access_session
