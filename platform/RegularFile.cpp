#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Trace.h"

namespace platform {

namespace {

constexpr std::size_t kMinimumRead = 64 * 1024;

}  // namespace

int RegularFile::OpenForReading(const std::string& path, FileState& state) {
    // Non-blocking, so that a FIFO of that name cannot hold the program up at the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        state = error == ENOENT ? FileState::Missing : FileState::Unusable;
        Trace::Line(TraceLayer::Platform,
                    [&] { return path + " not read: " + std::strerror(error); });
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        state = FileState::Unusable;
        Trace::Line(TraceLayer::Platform, [&] { return path + " not read: not a regular file"; });
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    state = FileState::Readable;
    return fd;
}

std::optional<std::string> RegularFile::ReadWhole(const std::string& path, FileState& state,
                                                  std::size_t spare) {
    const int fd = OpenForReading(path, state);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    // Room for the whole file and one byte more, so that one read takes it and the next finds
    // its end; a file that grows meanwhile gets more room.
    std::string bytes(
        (::fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) + 1 : kMinimumRead) +
            spare,
        '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() + std::max(bytes.size(), kMinimumRead));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(fd);
            if (got < 0) {
                state = FileState::Unusable;
                Trace::Line(TraceLayer::Platform, [&] { return path + " not read whole"; });
                return std::nullopt;
            }
            bytes.resize(used);
            return bytes;
        }
        used += static_cast<std::size_t>(got);
    }
}

}  // namespace platform
