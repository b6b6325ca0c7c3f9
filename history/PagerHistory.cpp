#include "history/PagerHistory.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include <unistd.h>

#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Trace.h"

namespace history {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTimeFormat[] = "%S:%M:%H %d/%m/%Y";
constexpr std::size_t kTimeLineSize = 32;
// The operator's messages are the user's own business, like the settings.
constexpr unsigned kNewFileMode = 0600;
constexpr std::size_t kReadChunk = 64 * 1024;

bool ReadAll(int fd, std::string& bytes) {
    std::string chunk(kReadChunk, '\0');
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

PagerHistory::PagerHistory(std::string fileName) : fileName_(std::move(fileName)) {}

int PagerHistory::LoadHistory() {
    platform::FileState state = platform::FileState::Missing;
    const int fd = platform::RegularFile::OpenForReading(fileName_, state);
    // Messages that are there but cannot be read must not be overwritten by the next one.
    unusableFile_ = state == platform::FileState::Unusable;
    if (fd < 0) {
        return -1;
    }
    std::string bytes;
    const bool read = ReadAll(fd, bytes);
    ::close(fd);
    if (!read) {
        unusableFile_ = true;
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
    const bool saved =
        !unusableFile_ && platform::ReplaceFile(fileName_, historyText_, kNewFileMode);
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
