#include "history/PagerHistory.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/ReplaceFile.h"
#include "platform/Trace.h"

namespace history {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTimeFormat[] = "%S:%M:%H %d/%m/%Y";
constexpr std::size_t kTimeLineSize = 32;
// A new history file gets the usual mode of a user's file; the umask narrows it.
constexpr unsigned kNewFileMode = 0666;

}  // namespace

PagerHistory::PagerHistory(std::string fileName) : fileName_(std::move(fileName)) {}

int PagerHistory::LoadHistory() {
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) {
        return -1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return -1;
    }
    const std::string_view rest(bytes);
    std::size_t start = 0;
    while (start < rest.size()) {
        const std::size_t lineFeed = rest.find('\n', start);
        std::string_view line = rest.substr(start, lineFeed - start);
        if (lineFeed != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        historyText_ += line;
        historyText_ += kLineEnd;
        if (lineFeed == std::string_view::npos) {
            break;
        }
        start = lineFeed + 1;
    }
    return 0;
}

int PagerHistory::SaveHistory() const {
    const bool saved = platform::ReplaceFile(fileName_, historyText_, kNewFileMode);
    platform::Trace::Line(platform::TraceLayer::History, [&] {
        return fileName_ + (saved ? " saved, " : " not saved, ") +
               std::to_string(historyText_.size()) + " bytes";
    });
    return saved ? 0 : -1;
}

std::string PagerHistory::AddMessage(std::int32_t time, std::string_view text) {
    const std::size_t length = std::min(text.find('\0'), kMessageLimit);
    std::string entry = TimeLine(time);
    entry += kLineEnd;
    entry += text.substr(0, length);
    entry += kLineEnd;
    historyText_ += entry;
    historyText_ += kLineEnd;
    return entry;
}

std::string PagerHistory::TimeLine(std::int32_t time) {
    const std::time_t seconds = time;
    std::tm local{};
    char buffer[kTimeLineSize] = {};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    return std::string(buffer, std::strftime(buffer, sizeof buffer, kTimeFormat, &local));
}

}  // namespace history
