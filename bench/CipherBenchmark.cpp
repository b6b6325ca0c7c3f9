// The DES ciphers over a whole datagram: every packet passes through one of them, and the
// key schedule is rebuilt on each call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cipher/BlockCipher.h"
#include "platform/UdpSocket.h"

namespace {

constexpr std::size_t kDatagramSize = platform::UdpSocket::kMaxDatagram;
// Only whole blocks are ciphered, yet the bytes processed still count the full datagram.
constexpr int kBlockCount = static_cast<int>(kDatagramSize / cipher::kDesBlockSize);
constexpr cipher::DesKey kFirstKey = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
constexpr cipher::DesKey kSecondKey = {0x0e, 0x32, 0x92, 0x32, 0xea, 0x6d, 0x0d, 0x73};

void SingleDes(benchmark::State& state, cipher::CipherMode mode) {
    // One fixed input, made before the loop, so only the cipher call is timed.
    std::vector<std::uint8_t> datagram(kDatagramSize, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher::DesEcbCrypt(datagram, kBlockCount, kFirstKey, mode));
        // Makes the writes done so far count as observed, so the cipher's work on memory is not
        // dropped.
        benchmark::ClobberMemory();
    }
    // Gives the throughput in bytes per second over every iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDatagramSize));
}

// The same loop with two keys, so its time compares directly with SingleDes.
void TripleDes(benchmark::State& state, cipher::CipherMode mode) {
    std::vector<std::uint8_t> datagram(kDatagramSize, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cipher::TripleDesEcbCrypt(datagram, kBlockCount, kFirstKey, kSecondKey, mode));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDatagramSize));
}

// Each capture registers a separate benchmark named after its tag, such as SingleDes/decrypt,
// which runs with that mode.
BENCHMARK_CAPTURE(SingleDes, decrypt, cipher::CipherMode::Decrypt);
BENCHMARK_CAPTURE(SingleDes, encrypt, cipher::CipherMode::Encrypt);
BENCHMARK_CAPTURE(TripleDes, decrypt, cipher::CipherMode::Decrypt);
BENCHMARK_CAPTURE(TripleDes, encrypt, cipher::CipherMode::Encrypt);

}  // namespace
