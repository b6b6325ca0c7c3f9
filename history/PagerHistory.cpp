#include "history/PagerHistory.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Trace.h"

namespace history {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTimeFormat[] = "%S:%M:%H %d/%m/%Y";
constexpr std::size_t kTimeLineSize = 32;
// Room after a history read for the messages of a run, about two hundred: a message that
// makes the text outgrow its buffer copies the whole history first.
constexpr std::size_t kRoomForMessages = 64 * 1024;
// The operator's messages are the user's own business, like the settings.
constexpr unsigned kNewFileMode = 0600;

// Every line feed follows a carriage return, and the text ends with one (or is empty).
bool EndsEveryLineWithCrLf(std::string_view text) {
    if (!text.empty() && !text.ends_with(kLineEnd)) {
        return false;
    }
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') {
            return false;
        }
    }
    return true;
}

}  // namespace

PagerHistory::PagerHistory(std::string fileName) : fileName_(std::move(fileName)) {}

int PagerHistory::LoadHistory() {
    platform::FileState state = platform::FileState::Missing;
    std::optional<std::string> bytes =
        platform::RegularFile::ReadWhole(fileName_, state, kRoomForMessages);
    // Messages that are there but cannot be read must not be overwritten by the next one.
    unusableFile_ = state == platform::FileState::Unusable;
    if (!bytes) {
        return -1;
    }
    // The history as this program writes it is taken as it stands.
    if (EndsEveryLineWithCrLf(*bytes)) {
        if (historyText_.empty()) {
            historyText_ = std::move(*bytes);
            fileSize_ = historyText_.size();
        } else {
            historyText_ += *bytes;
        }
        return 0;
    }
    const std::string_view rest(*bytes);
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

int PagerHistory::SaveHistory() {
    const bool saved =
        !unusableFile_ && platform::ReplaceFile(fileName_, historyText_, kNewFileMode);
    platform::Trace::Line(platform::TraceLayer::History, [&] {
        return fileName_ + (saved ? " saved, " : " not saved, ") +
               std::to_string(historyText_.size()) + " bytes";
    });
    fileSize_ = saved ? std::optional(historyText_.size()) : std::nullopt;
    return saved ? 0 : -1;
}

int PagerHistory::SaveAdded() {
    if (!fileSize_ || unusableFile_ ||
        !platform::AppendFile(fileName_, *fileSize_,
                              std::string_view(historyText_).substr(*fileSize_))) {
        return SaveHistory();
    }
    platform::Trace::Line(platform::TraceLayer::History, [&] {
        return fileName_ + " appended, " + std::to_string(historyText_.size() - *fileSize_) +
               " bytes";
    });
    fileSize_ = historyText_.size();
    return 0;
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
