#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/JsonObject.h"
#include "access/SessionStatus.h"

namespace control {

// The JSON that programs read from the session: the status document and the parts that the
// event feed shares with it. Documented in docs/json.md; a reader checks the version.
class StatusJson {
public:
    static constexpr std::int64_t kVersion = 1;

    // Seconds since 1970 as ISO 8601 local time with its offset: 2026-12-13T21:05:00+03:00.
    static std::string Time(std::int64_t seconds);
    // Balance, quota and traffic of every class, each as the server gives it and as shown.
    static void AddFigures(JsonObject& object, const SessionStatus& status);
    // The status in one line of words: "access granted (world), balance 152.500, quota
    // 1024.00 (M)".
    static std::string Summary(const SessionStatus& status);
    // The whole document of a program's session, changed at the time given.
    static std::string Document(const SessionStatus& status, std::string_view program, int pid,
                                std::int64_t changed);
};

}  // namespace control
