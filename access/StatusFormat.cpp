/*
 * Turns the session's figures into the short texts the window and the status summary show, all
 * through one snprintf helper.
 */
#include "access/StatusFormat.h"

#include <cstdio>
#include <cstdlib>

namespace control {

namespace {

template <typename... Args>
std::string Printf(const char* format, Args... args) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string StatusFormat::FormatBalance(std::int32_t thousandths) {
    const std::int32_t whole = thousandths / 1000;
    // Division truncates toward zero, so rest carries the sign of thousandths: -1500 gives whole
    // -1 and rest -500, while -500 gives whole 0, whose own sign would be lost.
    const std::int32_t rest = thousandths - 1000 * whole;
    if (thousandths < 0) {
        // Magnitudes in 64 bits: the smallest value has no positive counterpart in 32.
        return Printf("-%lld.%03lld", std::llabs(whole), std::llabs(rest));
    }
    return Printf("%d.%03d", whole, rest);
}

std::string StatusFormat::FormatMegabytes(std::int64_t bytes) {
    return Printf("%.2f", static_cast<double>(bytes) / kBytesPerMegabyte);
}

std::string StatusFormat::TrafficLabel(const session::TrafficRecord& record) {
    if (!record.NameText().empty()) {
        return std::string(record.NameText());
    }
    // The class id is cut to 32 bits and read as signed, so 0xFFFFFFFF shows as traffic -1.
    return Printf("traffic %d",
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(record.classId)));
}

}  // namespace control
