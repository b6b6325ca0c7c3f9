#pragma once

namespace access_session {

// Whether a descriptor writes into the journal: the service manager names the stream it
// connected in JOURNAL_STREAM, as "device:inode", so a redirection in between is noticed.
class JournalStream {
public:
    static bool Carries(int descriptor);
};

}  // namespace access_session
