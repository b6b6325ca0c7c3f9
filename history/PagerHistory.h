#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace history {

// The pager's message history: the whole text in memory and the file that keeps it between
// runs. Message bytes stay as received; showing them is the window's business.
class PagerHistory {
public:
    static constexpr std::string_view kFileName = "history.ini";
    // A message ends at its first zero byte or after this many bytes.
    static constexpr std::size_t kMessageLimit = 248;

    explicit PagerHistory(std::string fileName = std::string(kFileName));

    // Appends every line of the file to historyText, each ended with CR LF (CR LF and a lone LF
    // both end a line). 0, or -1 when the file cannot be read.
    int LoadHistory();

    // Replaces the file with historyText: 0 when written, -1 when not. The new text goes to a
    // temporary file beside it that is flushed to disk and renamed over the old one, so a crash
    // or a full disk never leaves a truncated history. A read-only file or directory is left
    // alone.
    int SaveHistory();
    // Saves what was added since the file was last read or saved: appended to it, flushed,
    // when the file holds exactly the text it held then, so that a message costs the bytes of
    // its entry, not those of a long history; otherwise, or when appending fails, as
    // SaveHistory saves. 0 when saved, -1 when not.
    int SaveAdded();

    // Appends the entry of one message (time line, CR LF, text, CR LF) and an empty line, and
    // returns the entry without its empty line, as the message box shows it.
    std::string AddMessage(std::int32_t time, std::string_view text);

    // time (seconds since 1970 UTC) in local time as "%S:%M:%H %d/%m/%Y".
    static std::string TimeLine(std::int32_t time);

    const std::string& historyText() const { return historyText_; }

private:
    std::string fileName_;
    // The file is there but could not be read: it is never replaced.
    bool unusableFile_ = false;
    // How much of historyText_ the file holds, as it stands and nothing else, once it was
    // read or saved so: where an append continues it.
    std::optional<std::size_t> fileSize_;
    std::string historyText_;
};

}  // namespace history
