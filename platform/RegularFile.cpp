#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Trace.h"

namespace platform {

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

}  // namespace platform
