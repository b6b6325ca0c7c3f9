#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "access/SessionStatus.h"

namespace control {

// The status document of the folder's session, for programs that ask without logging in: the
// holder of the session replaces it whole at each change and removes it when it ends, so a
// reader sees one complete document or none.
class StatusPublisher {
public:
    // Where the document of the current directory's session lies, in the user's private
    // folder; none without one.
    static std::optional<std::string> Place();

    StatusPublisher(std::string path, std::string program);
    ~StatusPublisher();

    StatusPublisher(const StatusPublisher&) = delete;
    StatusPublisher& operator=(const StatusPublisher&) = delete;

    // Writes the document unless it says what the last one said; now stamps the change.
    void Publish(const SessionStatus& status, std::int64_t now);

private:
    std::string path_;
    std::string program_;
    std::optional<SessionStatus> published_;
};

}  // namespace control
