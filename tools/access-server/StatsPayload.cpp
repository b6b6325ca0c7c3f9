#include "tools/access-server/StatsPayload.h"

#include <algorithm>

#include "session/ByteWriter.h"

namespace access_server {

namespace {

enum ItemType : std::uint8_t {
    kEndItem = 0,
    kBalanceItem = 1,
    kCounterItem = 2,
    kClassNameItem = 3,
    kMessageItem = 4,
};

constexpr std::size_t kFirstFieldOffset = StatsPayload::kItemHeaderSize;
constexpr std::size_t kSecondFieldOffset = kFirstFieldOffset + 8;
constexpr std::size_t kMessageTextOffset = kFirstFieldOffset + 4;

}  // namespace

std::size_t StatsPayload::AppendItem(std::uint8_t type, std::size_t itemSize) {
    const std::size_t offset = bytes_.size();
    bytes_.resize(offset + itemSize, 0);
    session::ByteWriter writer{std::span(bytes_).subspan(offset)};
    writer.PutLe<std::uint8_t>(0, type);
    writer.PutLe<std::uint8_t>(1, static_cast<std::uint8_t>(itemSize - kItemHeaderSize));
    return offset;
}

void StatsPayload::PutText(std::size_t offset, std::string_view text, std::size_t fieldSize) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              std::min(text.size(), fieldSize));
    session::ByteWriter(bytes_).PutBytes(offset, bytes);
}

void StatsPayload::Balance(std::int32_t thousandths) {
    const std::size_t item = AppendItem(kBalanceItem, kBalanceItemSize);
    session::ByteWriter(bytes_).PutLe(item + kFirstFieldOffset, thousandths);
}

void StatsPayload::Counter(std::uint64_t classId, std::int64_t value) {
    const std::size_t item = AppendItem(kCounterItem, kCounterItemSize);
    session::ByteWriter writer(bytes_);
    writer.PutLe(item + kFirstFieldOffset, classId);
    writer.PutLe(item + kSecondFieldOffset, value);
}

void StatsPayload::ClassName(std::uint64_t classId, std::string_view name) {
    const std::size_t item = AppendItem(kClassNameItem, kClassNameItemSize);
    session::ByteWriter(bytes_).PutLe(item + kFirstFieldOffset, classId);
    PutText(item + kSecondFieldOffset, name, session::TrafficRecord::kNameSize);
}

void StatsPayload::Message(std::int32_t time, std::string_view text) {
    const std::size_t item = AppendItem(kMessageItem, kMessageItemSize);
    session::ByteWriter(bytes_).PutLe(item + kFirstFieldOffset, time);
    PutText(item + kMessageTextOffset, text, kMessageTextSize);
}

std::vector<std::uint8_t> StatsPayload::Finish() const {
    std::vector<std::uint8_t> payload = bytes_;
    payload.resize(payload.size() + kEndItemSize, kEndItem);
    return payload;
}

}  // namespace access_server
