#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A folder for the meeting points of the user's own running programs: the runtime folder when
// it is the user's alone, else a folder of the user's own in the temporary directory, else,
// when somebody else has taken that folder's name (said once on the standard error), one in the
// user's cache folder.
class PrivateDirectory {
public:
    // None when neither can be had.
    static std::optional<std::string> Path();
    // A name in that folder for what the programs of the family share about the current
    // directory (its single running window, its one session): the same in every program for
    // the same canonical directory. None without a private folder.
    static std::optional<std::string> PlaceFor(std::string_view purpose);
    // A folder, not a link, that belongs to this user and that nobody else may enter.
    static bool IsPrivate(const std::string& path);

private:
    // Makes the folder unless it is there; whether it is private.
    static bool MadePrivate(const std::string& path);
};

}  // namespace platform
