#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// What opening a settings or history file for reading found.
enum class FileState {
    // Opened: a regular file that can be read.
    Readable,
    // Nothing by that name (a dangling link included): a save may create it.
    Missing,
    // Something is there that must neither be read nor replaced: a file without read
    // permission, a FIFO, a device, a directory.
    Unusable,
};

// Opens path for reading only when it is a regular file, without ever blocking on a FIFO.
class RegularFile {
public:
    // The open descriptor, or -1 with state saying why not.
    static int OpenForReading(const std::string& path, FileState& state);
    // The whole file, read at once into a buffer of its size and spare bytes more, which stay
    // for the caller to append to without copying the text; none with state saying why not (a
    // file whose read fails is Unusable).
    static std::optional<std::string> ReadWhole(const std::string& path, FileState& state,
                                                std::size_t spare = 0);
};

}  // namespace platform
