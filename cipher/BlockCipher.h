#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cipher {

inline constexpr std::size_t kDesBlockSize = 8;

// An 8-byte DES key, used as it stands: no parity fix-up, no weak-key check.
using DesKey = std::array<std::uint8_t, 8>;

enum class CipherMode { Decrypt = 0, Encrypt = 1 };

// Transforms blockCount 8-byte blocks at the start of data in place, single DES in ECB mode.
// A count of 0 or less does nothing; blocks beyond the end of data are never touched.
// The key schedule is built on every call. Returns 0.
int DesEcbCrypt(std::span<std::uint8_t> data, int blockCount, const DesKey& key, CipherMode mode);

// The same with two-key triple DES (encrypt E1 D2 E1, decrypt D1 E2 D1). Returns 0.
int TripleDesEcbCrypt(std::span<std::uint8_t> data, int blockCount, const DesKey& key1,
                      const DesKey& key2, CipherMode mode);

}  // namespace cipher
