#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "session/StatisticsItem.h"

namespace session {

// What one decrypted statistics payload says. An item the payload repeats counts as its last
// occurrence; a field no item gave is absent.
struct Statistics {
    struct ClassUpdate {
        std::uint64_t classId = 0;
        std::optional<std::int64_t> bytes;
        // The name field up to its first NUL: at most TrafficRecord::kNameSize characters.
        std::optional<std::string> name;
    };

    struct Message {
        std::int32_t time = 0;
        std::array<char, StatisticsItem::kMessageTextSize> text{};
    };

    std::optional<std::int32_t> balance;
    // The counter of class 0.
    std::optional<std::int64_t> quota;
    // The classes other than 0, each once, in the order the payload first names them. The
    // client caps its list, not this one: a payload of n bytes names at most n / 2 classes.
    std::vector<ClassUpdate> classes;
    // Whether a whole counter or class name item was read, whatever its class.
    bool changed = false;
    std::optional<Message> message;
};

// Only the given bytes are read; an item whose fixed fields reach beyond them is not decoded.
Statistics DecodeStatistics(std::span<const std::uint8_t> payload);

}  // namespace session
