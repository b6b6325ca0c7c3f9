/*
 * Builds the clear item chain of a statistics reply in bytes_. Each item is appended zeroed, with
 * its type and body length, and its fields are then written at offsets from the item's start.
 * Finish returns a copy with the end item added.
 */
#include "tools/access-server/StatsPayload.h"

#include <algorithm>

#include "session/ByteWriter.h"

namespace access_server {

std::size_t StatsPayload::AppendItem(std::uint8_t type, std::size_t itemSize) {
    const std::size_t offset = bytes_.size();
    bytes_.resize(offset + itemSize, 0);
    session::ByteWriter writer{std::span(bytes_).subspan(offset)};
    writer.PutLe<std::uint8_t>(0, type);
    // The length byte counts only the body, which is itemSize less the header.
    writer.PutLe<std::uint8_t>(1, static_cast<std::uint8_t>(itemSize - Item::kHeaderSize));
    return offset;
}

void StatsPayload::PutText(std::size_t offset, std::string_view text, std::size_t fieldSize) {
    // Text beyond fieldSize is cut, and the rest of a shorter field stays zero from AppendItem,
    // which gives the NUL padding.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              std::min(text.size(), fieldSize));
    session::ByteWriter(bytes_).PutBytes(offset, bytes);
}

void StatsPayload::Balance(std::int32_t thousandths) {
    const std::size_t item = AppendItem(Item::kBalance, Item::kBalanceSize);
    session::ByteWriter(bytes_).PutLe(item + Item::kFirstFieldOffset, thousandths);
}

void StatsPayload::Counter(std::uint64_t classId, std::int64_t value) {
    const std::size_t item = AppendItem(Item::kCounter, Item::kCounterSize);
    session::ByteWriter writer(bytes_);
    writer.PutLe(item + Item::kFirstFieldOffset, classId);
    writer.PutLe(item + Item::kClassFieldOffset, value);
}

void StatsPayload::ClassName(std::uint64_t classId, std::string_view name) {
    const std::size_t item = AppendItem(Item::kClassName, Item::kClassNameSize);
    session::ByteWriter(bytes_).PutLe(item + Item::kFirstFieldOffset, classId);
    PutText(item + Item::kClassFieldOffset, name, session::TrafficRecord::kNameSize);
}

void StatsPayload::Message(std::int32_t time, std::string_view text) {
    const std::size_t item = AppendItem(Item::kMessage, Item::kMessageSize);
    session::ByteWriter(bytes_).PutLe(item + Item::kFirstFieldOffset, time);
    PutText(item + Item::kMessageTextOffset, text, Item::kMessageTextSize);
}

std::vector<std::uint8_t> StatsPayload::Finish() const {
    // Working on a copy leaves bytes_ unchanged, so a second Finish does not add a second end
    // item.
    std::vector<std::uint8_t> payload = bytes_;
    payload.resize(payload.size() + kEndItemSize, Item::kEnd);
    return payload;
}

}  // namespace access_server
