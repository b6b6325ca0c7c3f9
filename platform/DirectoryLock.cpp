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
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// A stable digest of the directory's path, the same in every program of the family.
std::string Digest(const std::string& text) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(hash));
    return hex.data();
}

void TraceLine(const std::string& line) {
    Trace::Line(TraceLayer::Platform, [&line] { return line; });
}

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
    const std::optional<std::string> path = LockPath();
    if (!path) {
        TraceLine("cannot guard the directory's session: no private folder");
        return;
    }
    fd_ = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockMode);
    if (fd_ < 0) {
        TraceLine("cannot guard the directory's session: " + *path + " cannot be opened");
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            held_ = false;
            holder_ = ReadHolder(fd_);
        } else {
            TraceLine("cannot guard the directory's session: " + *path + " cannot be locked");
        }
        return;
    }
    const std::string text = program + " (process " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.data(), text.size(), 0) < 0) {
        TraceLine("the directory's lock holds no name");
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::string> DirectoryLock::LockPath() {
    const std::optional<std::string> folder = PrivateDirectory::Path();
    const std::unique_ptr<char, decltype(&std::free)> directory(::realpath(".", nullptr),
                                                                &std::free);
    if (!folder || !directory) {
        return std::nullopt;
    }
    return *folder + "/access-client-session-" + Digest(directory.get()) + ".lock";
}

}  // namespace platform
