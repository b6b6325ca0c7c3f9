// The key agreement of every login: a fresh key pair and the shared secret, both big-number
// exponentiations in the 448-bit group.
#include <benchmark/benchmark.h>

#include "session/KeyAgreement.h"

namespace {

void MakeKeyPair(benchmark::State& state) {
    for (auto _ : state) {
        const session::KeyAgreement keys;
        benchmark::DoNotOptimize(keys.PublicKey());
    }
}

void ComputeSessionKey(benchmark::State& state) {
    const session::KeyAgreement client;
    const session::KeyAgreement server;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session::FoldSessionKey(client.ComputeSecret(server.PublicKey())));
    }
}

BENCHMARK(MakeKeyPair);
BENCHMARK(ComputeSessionKey);

}  // namespace
