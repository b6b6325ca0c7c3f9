// Every packet the client builds and every one it reads, a statistics reply at the largest
// datagram size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "session/KeyAgreement.h"
#include "session/PacketCodec.h"

namespace {

using session::PacketCodec;

// Fixed inputs, so every iteration builds the same packet.
constexpr char kLogin[] = "subscriber";
constexpr char kPassword[] = "secret";
constexpr std::int32_t kWorldDirection = 2;
constexpr std::uint64_t kSequence = 42;
constexpr std::uint8_t kPayloadFill = 0xa5;

// Builds a codec as a login does, from the password's key and a session key folded from a secret
// agreed between two local key pairs, one standing for the server; each benchmark calls it once,
// before its loop.
PacketCodec LoginCodec() {
    const session::KeyAgreement client;
    const session::KeyAgreement server;
    return PacketCodec(session::MakePasswordKey(kPassword),
                       session::FoldSessionKey(client.ComputeSecret(server.PublicKey())));
}

void BuildKeyRequest(benchmark::State& state) {
    const PacketCodec codec = LoginCodec();
    // The key pair is made once, outside the loop, so only building the request is timed.
    const session::KeyAgreement keys;
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.KeyRequest(keys.PublicKey()));
    }
}

// Runs for both forms, with and without the direction, under the capture names direction and
// legacy.
void BuildAccessRequest(benchmark::State& state, session::AccessRequestForm form) {
    const PacketCodec codec = LoginCodec();
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.AccessRequest(kLogin, kWorldDirection, form));
    }
}

void BuildKeepAlive(benchmark::State& state) {
    const PacketCodec codec = LoginCodec();
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.KeepAlive(kLogin, kSequence));
    }
}

void BuildLogout(benchmark::State& state) {
    const PacketCodec codec = LoginCodec();
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.Logout(kLogin));
    }
}

void BuildRejectionLogout(benchmark::State& state) {
    for (auto _ : state) {
        // Static, so it needs no codec or keys.
        benchmark::DoNotOptimize(PacketCodec::RejectionLogout());
    }
}

void ReadKeyReply(benchmark::State& state) {
    const PacketCodec codec = LoginCodec();
    const session::KeyAgreement server;
    const std::vector<std::uint8_t> reply =
        codec.KeyReply(server.PublicKey(), session::MakeLoginField(kLogin));
    // Views the first kKeyReplySize bytes of the built reply as a fixed-size span, which needs the
    // reply to be at least that long.
    const std::span<const std::uint8_t, session::kKeyReplySize> image(reply.data(),
                                                                      session::kKeyReplySize);
    for (auto _ : state) {
        // Both the server key and the echo are read in each iteration, so the time covers the
        // reading of a whole reply.
        benchmark::DoNotOptimize(codec.KeyReplyServerKey(image));
        benchmark::DoNotOptimize(codec.KeyReplyEcho(image));
    }
}

void ReadStatsReply(benchmark::State& state) {
    const PacketCodec codec = LoginCodec();
    // The payload fills the largest datagram after the header, giving the biggest statistics
    // reply.
    const std::vector<std::uint8_t> payload(session::kMaxDatagramSize - session::kStatsHeaderSize,
                                            kPayloadFill);
    const std::vector<std::uint8_t> reply = codec.StatsReply(payload);
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.StatsPayload(reply));
    }
    // The throughput counts the whole reply, header included.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

BENCHMARK(BuildKeyRequest);
BENCHMARK_CAPTURE(BuildAccessRequest, direction, session::AccessRequestForm::WithDirection);
BENCHMARK_CAPTURE(BuildAccessRequest, legacy, session::AccessRequestForm::WithoutDirection);
BENCHMARK(BuildKeepAlive);
BENCHMARK(BuildLogout);
BENCHMARK(BuildRejectionLogout);
BENCHMARK(ReadKeyReply);
BENCHMARK(ReadStatsReply);

}  // namespace
