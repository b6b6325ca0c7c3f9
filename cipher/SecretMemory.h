#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cipher {

// Memory that held a password or a key is cleared once it is no longer needed, in a way the
// compiler may not leave out as a store nobody reads.
class SecretMemory {
public:
    static void Wipe(std::span<std::uint8_t> bytes);
    // The whole capacity, and the string left empty.
    static void Wipe(std::string& text);
};

}  // namespace cipher
