// Loading cln.ini: the few lines a real file has, and a file grown to 100,000 distinct names
// (junk a broken tool left), which must load in time linear in its length.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/SettingsStore.h"

namespace {

// A folder of its own for the file, left when the benchmark ends.
class BenchDirectory {
public:
    BenchDirectory() : previous_(std::filesystem::current_path()) {
        char pattern[] = "/tmp/access-bench-XXXXXX";
        path_ = ::mkdtemp(pattern);
        std::filesystem::current_path(path_);
    }
    ~BenchDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void WriteSettingsFile(std::int64_t lines) {
    std::ofstream file(settings::SettingsStore::kFileName, std::ios::binary | std::ios::trunc);
    for (std::int64_t line = 0; line < lines; ++line) {
        file << "Name" << line << " = " << line << "\r\n";
    }
}

void LoadSettings(benchmark::State& state) {
    const BenchDirectory directory;
    WriteSettingsFile(state.range(0));
    for (auto _ : state) {
        settings::SettingsStore store;
        benchmark::DoNotOptimize(store.Load());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(LoadSettings)->Arg(10)->Arg(1000)->Arg(100'000)->Complexity(benchmark::oN);

}  // namespace
