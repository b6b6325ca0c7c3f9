#include "platform/ReplaceFile.h"

#include "platform/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

constexpr int kTemporaryAttempts = 100;

bool Refuse(const std::string& path, const char* why) {
    const int error = errno;
    Trace::Line(TraceLayer::Platform, [&] {
        return path + " not replaced: " + why +
               (error != 0 ? std::string(": ") + std::strerror(error) : "");
    });
    return false;
}

// Writable means the owner's write bit is set and the system grants writing. The bit matters
// on its own because root is granted writing to anything, and a file made read-only by its
// user must stay unchanged whoever runs the program.
bool IsWritable(const std::filesystem::path& path, const struct stat& status) {
    return (status.st_mode & S_IWUSR) != 0 &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool IsWritable(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && IsWritable(path, status);
}

// Opens a new file next to target under a name nobody uses; -1 when none can be made.
int CreateTemporary(const std::string& target, unsigned mode, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        name = target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes a finished rename durable. The new file is already whole, so a failure here only
// means the old one may come back after a power loss.
void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    const std::filesystem::path target(path);
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    errno = 0;
    if (!IsWritable(directory)) {
        return Refuse(path, "its directory is read-only");
    }
    if (replacing && !IsWritable(target, old)) {
        return Refuse(path, "it is read-only");
    }

    std::string temporary;
    const int fd = CreateTemporary(path, newFileMode, temporary);
    if (fd < 0) {
        return Refuse(path, "no temporary file");
    }
    bool written = (!replacing || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, bytes) &&
                   ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        Refuse(path, written ? "rename failed" : "write failed");
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(directory);
    return true;
}

}  // namespace platform
