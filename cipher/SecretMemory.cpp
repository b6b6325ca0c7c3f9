#include "cipher/SecretMemory.h"

#include <openssl/crypto.h>

namespace cipher {

void SecretMemory::Wipe(std::span<std::uint8_t> bytes) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

void SecretMemory::Wipe(std::string& text) {
    // Bytes past the size may hold what a longer value left behind.
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace cipher
