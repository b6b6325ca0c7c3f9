#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace control {

// What the user typed into the login and password boxes, as bytes (Windows-1251).
struct LoginData {
    std::string login;
    std::string password;
};

// The settings the setup dialog shows and the user may change there.
struct SetupValues {
    std::string serverIp;
    std::int32_t savePasswordOn = 0;
    std::int32_t autoConnectOn = 0;
    // Direction of the connection at start as the dialog lists it: 0 local, 1 local and city,
    // 2 world; -1 for none, and always in the legacy edition.
    std::int32_t autoConnectIndex = -1;
    std::string portText;
    std::int32_t keepConnOn = 0;
};

// One line of the traffic list.
struct TrafficRow {
    std::string label;
    std::string megabytes;

    bool operator==(const TrafficRow&) const = default;
};

enum class ErrorBox { None, NoAnswer, BadLogin };

// An operator's message, already in the history and saved with it.
struct OperatorMessage {
    // Seconds since 1970 UTC.
    std::int32_t time = 0;
    // Up to its first zero byte.
    std::string text;
    // The time in local time, as the history writes it.
    std::string timeLine;
    // Its entry in the history: the time line and the text, each ended with CR LF.
    std::string entry;
};

// The machine went to sleep or woke, and what the session did about it.
struct SleepNews {
    bool sleeping = false;
    // Access was granted: the session logged out before the sleep.
    bool loggedOut = false;
    bool resumed = false;
    // Access was granted before the sleep: a login in the same direction has started, which
    // closes that direction as a login at start does.
    bool loggingIn = false;
    // That login got no answer, the network not being back yet; no box is due for it, and
    // every direction is open again.
    bool noAnswer = false;
};

// The figures of a statistics reply that a reader of every reply has not been told yet in this
// run: the first of each, then each that changed.
struct FiguresNews {
    std::optional<std::string> balance;
    std::optional<std::string> quotaMegabytes;
    std::vector<TrafficRow> rows;
};

// What one tick changed, for a front end to show. Everything not named here stayed as it was.
struct TickOutcome {
    // A failed login, to be told in a box; the rest of the tick did not run.
    ErrorBox errorBox = ErrorBox::None;
    bool balanceChanged = false;
    std::optional<OperatorMessage> message;
    // The traffic rows or the quota text.
    bool statisticsChanged = false;
    // A statistics reply was read while access is granted.
    std::optional<FiguresNews> figures;
    // An idle session was started again by itself.
    bool restarted = false;
    // Access was granted or ended: the face turns to what connected() says.
    bool faceTurned = false;
    // The face turned because the server stopped answering, not because the user disconnected.
    bool accessLost = false;
    SleepNews sleep;
};

}  // namespace control
