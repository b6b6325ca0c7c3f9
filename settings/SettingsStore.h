#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/BlockCipher.h"
#include "settings/SettingsEntry.h"

namespace settings {

inline constexpr std::size_t kScrambleBufferSize = 32;
// Work buffer of the password scrambling; GetScrambled's text is read from it.
using ScrambleBuffer = std::array<std::uint8_t, kScrambleBufferSize>;

// The settings as an ordered list of name/value entries that mirrors cln.ini line by line,
// foreign names included. Names are compared exactly; the file lists entries in the order
// they were added.
class SettingsStore {
public:
    // A bare name: the file lies in the current working directory.
    static constexpr const char* kFileName = "cln.ini";
    // Lines are read through a buffer of this size, so a longer line is judged in pieces of
    // at most kReadBufferSize - 1 characters.
    static constexpr std::size_t kReadBufferSize = 255;

    // Replaces the entries with the lines of the file that match the grammar, skipping names
    // already read. -1 when the file can't be opened; the store is then untouched.
    int Load();
    // The last Load found something it must neither read nor replace: a file without read
    // permission, a FIFO, a directory.
    bool fileUnusable() const { return unusableFile_; }
    // Rewrites the file whole, one "name = value" line per entry. The new text goes to a
    // temporary file that is flushed to disk and renamed over the old one, so a failure at
    // any point leaves the old file as it was and gives -1. A new file is readable by its
    // owner only; an existing one keeps its mode.
    int Save() const;
    // The same, unless the file as it was loaded holds exactly these entries already.
    int SaveIfChanged() const;

    std::optional<std::string> Get(std::string_view name) const;
    // Adds a newest entry without looking for one of the same name (callers do that) and
    // returns its value as stored.
    std::string Add(std::string_view name, std::string_view value);
    // Replaces the value of the named entry; none, and nothing added, when there is none.
    std::optional<std::string> Set(std::string_view name, std::string_view value);

    // Stores the password's first 8 characters, encrypted with DES under volumeKey, as 16
    // hexadecimal digits in the named entry and returns the password. None, storing
    // nothing, when there is no such entry.
    std::optional<std::string> SetScrambled(std::string_view name, std::string_view password,
                                            const cipher::DesKey& volumeKey,
                                            ScrambleBuffer& buffer);
    // The password decoded from the named entry, up to its first zero byte.
    std::optional<std::string> GetScrambled(std::string_view name, const cipher::DesKey& volumeKey,
                                            ScrambleBuffer& buffer) const;

private:
    const SettingsEntry* Find(std::string_view name) const;
    SettingsEntry* Find(std::string_view name);
    std::string FileText() const;

    // Oldest first.
    std::vector<SettingsEntry> entries_;
    // The file is there but could not be read: it is never replaced.
    bool unusableFile_ = false;
    // The file's bytes as the last load read them.
    std::string loadedText_;
};

}  // namespace settings
