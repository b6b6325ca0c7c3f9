/*
 * Asks statfs about the current directory's volume and XORs the two 32-bit words of its file
 * system id into one serial.
 */
#include "platform/VolumeSerial.h"

#include <sys/vfs.h>

#include <array>
#include <cstring>

namespace platform {

std::uint32_t VolumeSerial() {
    struct statfs info {};
    if (::statfs(".", &info) != 0) {
        return 0;
    }
    std::array<std::uint32_t, 2> words{};
    static_assert(sizeof info.f_fsid == sizeof words);
    std::memcpy(words.data(), &info.f_fsid, sizeof words);
    return words[0] ^ words[1];
}

}  // namespace platform
