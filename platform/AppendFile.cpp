/*
 * Appends only when fstat on the opened descriptor finds the file regular, owner-writable and of
 * the expected size, then flushes with fdatasync.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool AppendFile(const std::string& path, std::size_t expectedSize, std::string_view bytes) {
    // Never blocks on a FIFO put in the file's place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool appended = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    (status.st_mode & S_IWUSR) != 0 &&
                    static_cast<std::size_t>(status.st_size) == expectedSize;
    // A partial write continues where it stopped; EINTR is retried, and a zero-byte write counts
    // as a failure rather than looping.
    while (appended && !bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        appended = written > 0;
        if (appended) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    // The descriptor is closed in every case, and a failed close also returns false.
    appended = appended && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && appended;
}

}  // namespace platform
