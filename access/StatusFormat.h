#pragma once

#include <cstdint>
#include <string>

#include "session/TrafficRecord.h"

namespace control {

// The texts of the main window's figures, as bytes for the Windows-1251 boundary.
class StatusFormat {
public:
    static constexpr double kBytesPerMegabyte = 1048576.0;

    // Thousandths as whole units and three decimals; the sign comes from the whole value,
    // so -500 gives "-0.500".
    static std::string FormatBalance(std::int32_t thousandths);
    // Bytes as megabytes with two decimals, "%.2f".
    static std::string FormatMegabytes(std::int64_t bytes);
    // The class name, or "traffic N" with the low 32 bits of the class id when it has none.
    static std::string TrafficLabel(const session::TrafficRecord& record);
};

}  // namespace control
