#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "session/PacketCodec.h"
#include "session/StatisticsItem.h"
#include "session/TrafficRecord.h"

namespace access_server {

// The clear item chain of a statistics reply, built one item at a time: a type byte, a
// length byte and a fixed-size body.
class StatsPayload {
public:
    using Item = session::StatisticsItem;
    static constexpr std::size_t kEndItemSize = 1;
    static constexpr std::size_t kMaxSize = session::kMaxDatagramSize - session::kStatsHeaderSize;
    // The most classes that fit next to balance, quota and message, each with counter and name.
    static constexpr std::size_t kMaxClasses =
        (kMaxSize - Item::kBalanceSize - Item::kCounterSize - Item::kMessageSize - kEndItemSize) /
        (Item::kCounterSize + Item::kClassNameSize);

    void Balance(std::int32_t thousandths);
    // Class 0 carries the quota.
    void Counter(std::uint64_t classId, std::int64_t value);
    // Names longer than the 16-byte field are cut; shorter ones are NUL-padded.
    void ClassName(std::uint64_t classId, std::string_view name);
    // Texts longer than the 248-byte field are cut; shorter ones are NUL-padded.
    void Message(std::int32_t time, std::string_view text);

    // The items so far followed by the end item.
    std::vector<std::uint8_t> Finish() const;

private:
    // Appends an item of the given type with a zeroed body; returns the item's offset.
    std::size_t AppendItem(std::uint8_t type, std::size_t itemSize);
    void PutText(std::size_t offset, std::string_view text, std::size_t fieldSize);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace access_server
