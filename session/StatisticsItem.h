#pragma once

#include <cstddef>
#include <cstdint>

#include "session/TrafficRecord.h"

namespace session {

// The layout of one item of a statistics payload: a type byte, a length byte that locates
// the next item, and fixed fields at fixed offsets from the type byte.
struct StatisticsItem {
    enum Type : std::uint8_t {
        kEnd = 0,
        kBalance = 1,
        kCounter = 2,
        kClassName = 3,
        kMessage = 4,
    };

    static constexpr std::size_t kHeaderSize = 2;
    // The balance, the message time or the class id.
    static constexpr std::size_t kFirstFieldOffset = kHeaderSize;
    // The counter value or the class name.
    static constexpr std::size_t kClassFieldOffset = kFirstFieldOffset + 8;
    static constexpr std::size_t kMessageTextOffset = kFirstFieldOffset + 4;
    static constexpr std::size_t kMessageTextSize = 248;

    static constexpr std::size_t kBalanceSize = kFirstFieldOffset + 4;
    static constexpr std::size_t kCounterSize = kClassFieldOffset + 8;
    static constexpr std::size_t kClassNameSize = kClassFieldOffset + TrafficRecord::kNameSize;
    static constexpr std::size_t kMessageSize = kMessageTextOffset + kMessageTextSize;
};

}  // namespace session
