#pragma once

#include <optional>
#include <string>

#include "tools/common/TextOut.h"

namespace access_session {

// --status and --watch: the status document that the program holding the current directory's
// session publishes, read without logging in and without a datagram.
class StatusCommand {
public:
    static constexpr int kExitGranted = 0;
    static constexpr int kExitUnreadable = 1;
    static constexpr int kExitNoSession = 3;
    static constexpr int kExitNotGranted = 4;

    // Lines go to out, as JSON or as words; why the status cannot be read goes to errors. place:
    // where the document of the folder's session lies, none without a private folder.
    StatusCommand(tools::TextOut& out, tools::TextOut& errors, bool json,
                  std::optional<std::string> place);

    // Prints the status once; the exit status by state.
    int Print();
    // Prints it, then again at each change (the document replaced or removed, its holder
    // ended), until a stop signal; the exit status of the last one.
    int Watch();

private:
    struct Reading {
        int status = kExitNoSession;
        // What is printed: the document or its summary; an error for kExitUnreadable.
        std::string line;
        // The holder of the session, -1 for none.
        int pid = -1;
    };

    Reading Read() const;
    Reading NoSession() const;
    // Reads the status and watches its holder's end, unless it is the process followed already.
    Reading ReadFollowing(int followed);
    void Unfollow();
    // Prints a reading: its line, or its error on the error stream.
    void Show(const Reading& reading);

    tools::TextOut& out_;
    tools::TextOut& errors_;
    bool json_;
    std::optional<std::string> place_;
    // Readable when the holder of the session watched ends; -1 when none is watched.
    int holder_ = -1;
    // The last holder seen to end.
    int ended_ = -1;
};

}  // namespace access_session
