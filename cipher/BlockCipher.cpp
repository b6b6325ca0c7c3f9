// The low-level DES interface is deprecated in OpenSSL 3 but is the exact primitive this
// protocol needs (ECB, unchecked keys); it is confined to this file. A single block goes
// through DES_encrypt1 rather than DES_ecb_encrypt, whose object file also holds
// DES_options and with it draws the library's error and start-up code into a static program.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "cipher/BlockCipher.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <algorithm>

namespace cipher {

namespace {

std::size_t WholeBlocks(std::span<std::uint8_t> data, int blockCount) {
    if (blockCount <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(blockCount), data.size() / kDesBlockSize);
}

struct Schedule {
    explicit Schedule(const DesKey& key) {
        DES_cblock block;
        std::copy(key.begin(), key.end(), block);
        DES_set_key_unchecked(&block, &schedule);
        OPENSSL_cleanse(&block, sizeof block);
    }
    ~Schedule() { OPENSSL_cleanse(&schedule, sizeof schedule); }
    DES_key_schedule schedule;
};

DES_cblock* Block(std::span<std::uint8_t> data, std::size_t index) {
    return reinterpret_cast<DES_cblock*>(data.data() + index * kDesBlockSize);
}

// One block in place, its halves read and written little-endian as DES_ecb_encrypt does.
void CryptBlock(DES_cblock& block, DES_key_schedule& schedule, int enc) {
    DES_LONG halves[2] = {};
    for (std::size_t i = 0; i < kDesBlockSize; ++i) {
        halves[i / 4] |= DES_LONG{block[i]} << (8 * (i % 4));
    }
    DES_encrypt1(halves, &schedule, enc);
    for (std::size_t i = 0; i < kDesBlockSize; ++i) {
        block[i] = static_cast<unsigned char>(halves[i / 4] >> (8 * (i % 4)));
    }
}

}  // namespace

int DesEcbCrypt(std::span<std::uint8_t> data, int blockCount, const DesKey& key, CipherMode mode) {
    const std::size_t blocks = WholeBlocks(data, blockCount);
    if (blocks == 0) {
        return 0;
    }
    Schedule schedule(key);
    const int enc = mode == CipherMode::Encrypt ? DES_ENCRYPT : DES_DECRYPT;
    for (std::size_t i = 0; i < blocks; ++i) {
        CryptBlock(*Block(data, i), schedule.schedule, enc);
    }
    return 0;
}

int TripleDesEcbCrypt(std::span<std::uint8_t> data, int blockCount, const DesKey& key1,
                      const DesKey& key2, CipherMode mode) {
    const std::size_t blocks = WholeBlocks(data, blockCount);
    if (blocks == 0) {
        return 0;
    }
    Schedule first(key1);
    Schedule second(key2);
    const int enc = mode == CipherMode::Encrypt ? DES_ENCRYPT : DES_DECRYPT;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Keying option 2: the third key is the first.
        DES_ecb3_encrypt(Block(data, i), Block(data, i), &first.schedule, &second.schedule,
                         &first.schedule, enc);
    }
    return 0;
}

}  // namespace cipher
