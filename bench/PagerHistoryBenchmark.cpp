// The pager's history at a few messages and at 100,000 (years of an operator's notices):
// appending, saving the whole file as each seen message does, and loading it at start-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "history/PagerHistory.h"
#include "support/ScratchDirectory.h"

namespace {

using history::PagerHistory;

// The last of 100,000 messages is stamped 1,700,000,000 + 99,999 × 3,600 = 2,059,996,400, still
// below the 32-bit limit of 2,147,483,647.
constexpr std::int32_t kFirstMessageTime = 1'700'000'000;
constexpr std::int32_t kSecondsBetweenMessages = 3600;
constexpr std::string_view kMessageText =
    "Your balance is running low: please top up your account before the end of the month.";

// Every message has the same text, and each is one hour later than the one before.
void AddMessages(PagerHistory& history, std::int64_t count) {
    for (std::int64_t message = 0; message < count; ++message) {
        history.AddMessage(
            kFirstMessageTime + static_cast<std::int32_t>(message) * kSecondsBetweenMessages,
            kMessageText);
    }
}

// A fresh history on each iteration means the timing covers filling an empty one; DoNotOptimize on
// the text keeps the compiler from dropping the work.
void AppendMessages(benchmark::State& state) {
    for (auto _ : state) {
        PagerHistory history;
        AddMessages(history, state.range(0));
        benchmark::DoNotOptimize(history.historyText().data());
    }
    // Items are iterations × messages, so the report gives messages per second; ComplexityN lets
    // the library fit a curve across the three sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// The history is filled once, outside the loop, so only the save is timed; the first failed save
// stops the run with an error.
void SaveHistory(benchmark::State& state) {
    const testing_support::ScratchDirectory directory(
        testing_support::ScratchDirectory::MemoryFolder());
    PagerHistory history;
    AddMessages(history, state.range(0));
    for (auto _ : state) {
        if (history.SaveHistory() != 0) {
            state.SkipWithError("history.ini was not written");
            break;
        }
    }
    // Bytes are counted from the size of the history's text in memory.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * history.historyText().size()));
    state.SetComplexityN(state.range(0));
}

// One file is written before the loop; each iteration loads it into a new history, so nothing
// carries over between runs.
void LoadHistory(benchmark::State& state) {
    const testing_support::ScratchDirectory directory(
        testing_support::ScratchDirectory::MemoryFolder());
    PagerHistory written;
    AddMessages(written, state.range(0));
    if (written.SaveHistory() != 0) {
        state.SkipWithError("history.ini was not written");
        return;
    }
    for (auto _ : state) {
        PagerHistory history;
        benchmark::DoNotOptimize(history.LoadHistory());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * written.historyText().size()));
    state.SetComplexityN(state.range(0));
}

// Each benchmark runs at 10, 1,000 and 100,000 messages, and Complexity(oN) fits a linear curve to
// them.
BENCHMARK(AppendMessages)->Arg(10)->Arg(1000)->Arg(100'000)->Complexity(benchmark::oN);
BENCHMARK(SaveHistory)->Arg(10)->Arg(1000)->Arg(100'000)->Complexity(benchmark::oN);
BENCHMARK(LoadHistory)->Arg(10)->Arg(1000)->Arg(100'000)->Complexity(benchmark::oN);

}  // namespace
