/*
 * Walks the payload as a chain of items, each a type byte, a length byte and a body, and folds
 * each recognised item into one Statistics value. The walk stops at a kEnd type byte, at the
 * payload's end, or when an item's length byte is missing. Items for classes other than 0 are
 * merged per class through UpdateOf.
 */
#include "session/DecodeStatistics.h"

#include <algorithm>

#include "session/ByteReader.h"
#include "session/TrafficRecord.h"

namespace session {

namespace {

using Item = StatisticsItem;

// A linear search keeps one entry per class id. A new id is appended, so the order is first-seen.
// The returned reference lasts only until the next append.
Statistics::ClassUpdate& UpdateOf(std::vector<Statistics::ClassUpdate>& classes,
                                  std::uint64_t classId) {
    const auto found = std::find_if(
        classes.begin(), classes.end(),
        [&](const Statistics::ClassUpdate& update) { return update.classId == classId; });
    if (found != classes.end()) {
        return *found;
    }
    Statistics::ClassUpdate& update = classes.emplace_back();
    update.classId = classId;
    return update;
}

// Stops at the first zero byte, or takes the whole field when there is none.
std::string FieldText(std::span<const std::uint8_t> field) {
    return {field.begin(), std::find(field.begin(), field.end(), 0)};
}

}  // namespace

Statistics DecodeStatistics(std::span<const std::uint8_t> payload) {
    Statistics statistics;
    std::size_t offset = 0;
    while (offset < payload.size() && payload[offset] != Item::kEnd) {
        const ByteReader item(payload.subspan(offset));
        const std::uint8_t type = payload[offset];
        // Read before the switch, so that an item of any type, including one not decoded, is
        // stepped over by its own length.
        const auto length = item.Le<std::uint8_t>(1);
        switch (type) {
            case Item::kBalance:
                // An item whose fixed size runs past the payload is skipped but still stepped
                // over.
                if (item.Holds(0, Item::kBalanceSize)) {
                    statistics.balance = *item.Le<std::int32_t>(Item::kFirstFieldOffset);
                }
                break;
            case Item::kCounter:
                if (item.Holds(0, Item::kCounterSize)) {
                    const auto classId = *item.Le<std::uint64_t>(Item::kFirstFieldOffset);
                    const auto value = *item.Le<std::int64_t>(Item::kClassFieldOffset);
                    if (classId == 0) {
                        statistics.quota = value;
                    } else {
                        UpdateOf(statistics.classes, classId).bytes = value;
                    }
                    statistics.changed = true;
                }
                break;
            case Item::kClassName:
                if (item.Holds(0, Item::kClassNameSize)) {
                    const auto classId = *item.Le<std::uint64_t>(Item::kFirstFieldOffset);
                    if (classId != 0) {
                        UpdateOf(statistics.classes, classId).name = FieldText(
                            *item.Bytes(Item::kClassFieldOffset, TrafficRecord::kNameSize));
                    }
                    statistics.changed = true;
                }
                break;
            case Item::kMessage:
                if (item.Holds(0, Item::kMessageSize)) {
                    Statistics::Message message;
                    message.time = *item.Le<std::int32_t>(Item::kFirstFieldOffset);
                    const auto text = *item.Bytes(Item::kMessageTextOffset, message.text.size());
                    std::copy(text.begin(), text.end(), message.text.begin());
                    statistics.message = message;
                }
                break;
            default:
                break;
        }
        if (!length) {
            break;
        }
        // The step follows the declared length, not the fixed size; a step past the end ends the
        // loop on its condition.
        offset += Item::kHeaderSize + *length;
    }
    return statistics;
}

}  // namespace session
