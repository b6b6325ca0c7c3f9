/*
 * Reports whether a descriptor is the journal's stream by comparing its fstat device and inode
 * with the "device:inode" pair in JOURNAL_STREAM. A missing variable, no colon, a part that does
 * not parse, or a failed fstat all give false.
 */
#include "tools/access-session/JournalStream.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "tools/common/OptionValues.h"

namespace access_session {

bool JournalStream::Carries(int descriptor) {
    const char* variable = std::getenv("JOURNAL_STREAM");
    if (variable == nullptr) {
        return false;
    }
    const std::string_view value(variable);
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    // For "8:12345", device is 8 and inode 12345; both must match.
    const auto device = tools::ParseInteger<std::uint64_t>(value.substr(0, colon));
    const auto inode = tools::ParseInteger<std::uint64_t>(value.substr(colon + 1));
    struct stat status {};
    return device && inode && ::fstat(descriptor, &status) == 0 && status.st_dev == *device &&
           status.st_ino == *inode;
}

}  // namespace access_session
