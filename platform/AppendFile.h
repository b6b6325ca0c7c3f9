#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Adds bytes to the end of the file at path and flushes them to disk, when the file is a
// regular one of exactly expectedSize bytes with its owner's write bit: what its writer last
// left there, so that what goes before the new bytes is never touched. A crash can then cost
// only the bytes being added. False, and nothing written, when the file is not as expected;
// false too when writing fails, which may leave part of the bytes behind for the caller to
// mend by replacing the file.
bool AppendFile(const std::string& path, std::size_t expectedSize, std::string_view bytes);

}  // namespace platform
