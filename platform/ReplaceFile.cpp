#include "platform/ReplaceFile.h"

#include "platform/Trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

namespace platform {

namespace {

constexpr int kTemporaryAttempts = 100;
// Links within links are followed this deep, as the system itself does.
constexpr int kMaxLinkDepth = 40;
constexpr char kTemporarySuffix[] = ".tmp";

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

// The file a chain of symbolic links leads to, whether it exists or not; empty for a loop.
std::filesystem::path LinkTarget(std::filesystem::path path) {
    std::error_code error;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        if (!std::filesystem::is_symlink(path, error)) {
            return path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            return {};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

// Temporaries are named TARGET.PID.N.tmp; the digits between the dots tell which process
// wrote one.
std::optional<pid_t> TemporaryOwner(const std::string& name, const std::string& targetName) {
    const std::string prefix = targetName + ".";
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) {
        return std::nullopt;
    }
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kTemporarySuffix));
    const std::size_t dot = middle.find('.');
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string::npos || !digits(middle.substr(0, dot)) ||
        !digits(middle.substr(dot + 1)) || dot > std::numeric_limits<pid_t>::digits10) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stol(middle.substr(0, dot)));
}

// A save killed between writing and renaming leaves its temporary behind; one whose writer no
// longer runs is removed.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string targetName = target.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::optional<pid_t> owner =
            TemporaryOwner(entry.path().filename().string(), targetName);
        if (owner && *owner != ::getpid() && ::kill(*owner, 0) != 0 && errno == ESRCH &&
            entry.is_regular_file(error)) {
            std::filesystem::remove(entry.path(), error);
            Trace::Line(TraceLayer::Platform,
                        [&] { return "removed stale temporary " + entry.path().string(); });
        }
    }
}

// Opens a new file next to target under a name nobody uses; -1 when none can be made.
int CreateTemporary(const std::string& target, unsigned mode, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        name = target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
               kTemporarySuffix;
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
    // Dotfile managers link the file from elsewhere: the file behind the link is replaced.
    const std::filesystem::path target = LinkTarget(path);
    errno = 0;
    if (target.empty()) {
        return Refuse(path, "its links go round in a loop");
    }
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    errno = 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        return Refuse(path, "it is not a regular file");
    }
    if (!IsWritable(directory)) {
        return Refuse(path, "its directory is read-only");
    }
    if (replacing && !IsWritable(target, old)) {
        return Refuse(path, "it is read-only");
    }
    RemoveStaleTemporaries(target);

    std::string temporary;
    const int fd = CreateTemporary(target.string(), newFileMode, temporary);
    if (fd < 0) {
        return Refuse(path, "no temporary file");
    }
    // Root saving a user's file must not hand it over to root; its own need no handing back,
    // which a sandbox that forbids changing owners allows.
    const bool ownedAlready = old.st_uid == ::geteuid() && old.st_gid == ::getegid();
    const bool keepsOwner =
        !replacing || ::geteuid() != 0 || ownedAlready || ::fchown(fd, old.st_uid, old.st_gid) == 0;
    bool written = keepsOwner && (!replacing || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                   WriteAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        Refuse(path, written ? "rename failed" : "write failed");
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(directory);
    return true;
}

bool ReplaceVolatileFile(const std::string& path, std::string_view bytes, unsigned mode) {
    const std::string temporary = path + ".new";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool AppendFile(const std::string& path, std::size_t expectedSize, std::string_view bytes) {
    // Never blocks on a FIFO put in the file's place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool appended = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          (status.st_mode & S_IWUSR) != 0 &&
                          static_cast<std::size_t>(status.st_size) == expectedSize &&
                          WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && appended;
}

}  // namespace platform
