/*
 * Locks a file in the private folder with a non-blocking flock and writes the holder's name into
 * it once locked; a program that finds the file taken reads that name back.
 */
#include "platform/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/PrivateDirectory.h"
#include "platform/Trace.h"

namespace platform {

namespace {

constexpr mode_t kLockMode = 0600;
constexpr std::size_t kHolderLimit = 256;
void TraceLine(const std::string& line) {
    Trace::Line(TraceLayer::Platform, [&line] { return line; });
}

// Reads at most 255 bytes from the start and drops trailing line feeds and zero bytes; an empty
// result, as before a holder has written, becomes a generic name.
std::string ReadHolder(int fd) {
    std::array<char, kHolderLimit> buffer{};
    const ssize_t length = ::pread(fd, buffer.data(), buffer.size() - 1, 0);
    std::string holder(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) {
        holder.pop_back();
    }
    return holder.empty() ? "another program" : holder;
}

}  // namespace

DirectoryLock::DirectoryLock(std::string program) {
    const std::optional<std::string> path = PrivateDirectory::PlaceFor("session");
    if (!path) {
        TraceLine("cannot guard the directory's session: no private folder");
        return;
    }
    // O_NOFOLLOW makes the open fail on a symbolic link put in the file's place.
    fd_ = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockMode);
    if (fd_ < 0) {
        TraceLine("cannot guard the directory's session: " + *path + " cannot be opened");
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other failure leaves held_ true.
        if (errno == EWOULDBLOCK) {
            held_ = false;
            holder_ = ReadHolder(fd_);
        } else {
            TraceLine("cannot guard the directory's session: " + *path + " cannot be locked");
        }
        return;
    }
    const std::string text = program + " (process " + std::to_string(::getpid()) + ")\n";
    // Truncating first leaves no tail of a longer name written by an earlier holder.
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.data(), text.size(), 0) < 0) {
        TraceLine("the directory's lock holds no name");
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace platform
