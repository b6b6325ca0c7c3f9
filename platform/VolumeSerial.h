#pragma once

#include <cstdint>

namespace platform {

// The serial number of the volume that holds the current directory: the two words of its
// file system id folded into one. It stays the same for that volume from run to run.
// 0 when the file system can't be asked.
std::uint32_t VolumeSerial();

}  // namespace platform
