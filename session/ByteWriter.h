#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace session {

// Bounds-checked little-endian writes into a fixed-size packet image: a field that would
// not fit is not written at all, and the call says so.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    template <typename T>
    requires std::is_integral_v<T>
    bool PutLe(std::size_t offset, T value) {
        if (!Holds(offset, sizeof(T))) {
            return false;
        }
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes_[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        return true;
    }

    bool PutBytes(std::size_t offset, std::span<const std::uint8_t> field) {
        if (!Holds(offset, field.size())) {
            return false;
        }
        std::copy(field.begin(), field.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

private:
    bool Holds(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::span<std::uint8_t> bytes_;
};

}  // namespace session
