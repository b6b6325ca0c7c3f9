#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace control {

// What a front end holding a folder's session can tell a program that asks: the state, the
// figures as the server gave them and the last message and error. Texts are UTF-8.
struct SessionStatus {
    struct TrafficClass {
        std::uint64_t id = 0;
        // The name the window shows for it.
        std::string name;
        std::int64_t bytes = 0;

        bool operator==(const TrafficClass&) const = default;
    };

    struct Message {
        // Seconds since 1970 UTC, as the server stamped it.
        std::int64_t time = 0;
        std::string text;

        bool operator==(const Message&) const = default;
    };

    struct Error {
        // When it happened, seconds since 1970 UTC.
        std::int64_t time = 0;
        // Stable for programs: "bad-login", "no-answer", "lost".
        std::string code;
        // As the user is told it.
        std::string text;

        bool operator==(const Error&) const = default;
    };

    // "logged-out", "logging-in", "access-granted" or "sleeping".
    std::string state;
    // The direction's name; empty in the editions without directions and while unchosen.
    std::string direction;
    // The figures below come from the server: false until its first statistics.
    bool statisticsRead = false;
    std::int32_t balanceThousandths = 0;
    std::int64_t quotaBytes = 0;
    // Every class the server reported, in its order, those at zero bytes included.
    std::vector<TrafficClass> traffic;
    std::optional<Message> lastMessage;
    std::optional<Error> lastError;

    bool operator==(const SessionStatus&) const = default;
};

}  // namespace control
