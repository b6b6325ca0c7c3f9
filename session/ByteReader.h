#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace session {

// Bounds-checked little-endian reads from bytes that may come from anywhere: a field that
// does not lie wholly inside the bytes reads as nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    bool Holds(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    template <typename T>
    requires std::is_integral_v<T> std::optional<T> Le(std::size_t offset)
    const {
        if (!Holds(offset, sizeof(T))) {
            return std::nullopt;
        }
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<std::make_unsigned_t<T>>(bytes_[offset + i]) << (8 * i);
        }
        return static_cast<T>(value);
    }

    std::optional<std::span<const std::uint8_t>> Bytes(std::size_t offset,
                                                       std::size_t count) const {
        if (!Holds(offset, count)) {
            return std::nullopt;
        }
        return bytes_.subspan(offset, count);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace session
