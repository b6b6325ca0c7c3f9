// Loading cln.ini: the few lines a real file has, and a file grown to 100,000 distinct names
// (junk a broken tool left), which must load in time linear in its length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>

#include "settings/SettingsStore.h"
#include "support/ScratchDirectory.h"

namespace {

void WriteSettingsFile(std::int64_t lines) {
    std::ofstream file(settings::SettingsStore::kFileName, std::ios::binary | std::ios::trunc);
    for (std::int64_t line = 0; line < lines; ++line) {
        file << "Name" << line << " = " << line << "\r\n";
    }
}

void LoadSettings(benchmark::State& state) {
    const testing_support::ScratchDirectory directory(
        testing_support::ScratchDirectory::MemoryFolder());
    WriteSettingsFile(state.range(0));
    for (auto _ : state) {
        settings::SettingsStore store;
        benchmark::DoNotOptimize(store.Load());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(LoadSettings)->Arg(10)->Arg(1000)->Arg(100'000)->Complexity(benchmark::oN);

}  // namespace
