// Feeds arbitrary bytes as history.ini to the pager's history, adds a message from the same
// bytes and saves: what was saved must load back, and again, as the same history.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "FuzzScratch.h"
#include "history/PagerHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_scratch::EnterScratchDirectory();
    std::int32_t time = 0;
    std::memcpy(&time, data, std::min(size, sizeof time));
    const std::span<const std::uint8_t> bytes(data, size);
    fuzz_scratch::WriteFile("history.ini", bytes);
    history::PagerHistory history;
    history.LoadHistory();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    history.AddMessage(time, text.substr(size / 2));
    if (history.SaveHistory() != 0) {
        __builtin_trap();
    }
    // Loading evens out the line ends of what the file and the message held; from then on
    // saving and loading change nothing.
    history::PagerHistory reloaded;
    if (reloaded.LoadHistory() != 0 || reloaded.SaveHistory() != 0) {
        __builtin_trap();
    }
    history::PagerHistory again;
    if (again.LoadHistory() != 0 || again.historyText() != reloaded.historyText()) {
        __builtin_trap();
    }
    return 0;
}
