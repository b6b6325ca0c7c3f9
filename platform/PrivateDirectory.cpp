#include "platform/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kOthersBits = 077;
constexpr char kDefaultTemporary[] = "/tmp";
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// A stable digest of a directory's path, the same in every program of the family.
std::string Digest(const std::string& text) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(hash));
    return hex.data();
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool PrivateDirectory::IsPrivate(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & kOthersBits) == 0;
}

std::optional<std::string> PrivateDirectory::Path() {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && IsPrivate(runtime)) {
        return runtime;
    }
    // The temporary directory is everyone's: the folder in it must be made by this user and
    // stay this user's alone, or somebody else could stand in for a running program.
    std::string temporary = Environment("TMPDIR");
    if (temporary.empty()) {
        temporary = kDefaultTemporary;
    }
    const std::string own = temporary + "/access-client-" + std::to_string(::getuid());
    ::mkdir(own.c_str(), kPrivateMode);
    if (!IsPrivate(own)) {
        return std::nullopt;
    }
    return own;
}

std::optional<std::string> PrivateDirectory::PlaceFor(std::string_view purpose) {
    const std::optional<std::string> folder = Path();
    const std::unique_ptr<char, decltype(&std::free)> directory(::realpath(".", nullptr),
                                                                &std::free);
    if (!folder || !directory) {
        return std::nullopt;
    }
    return *folder + "/access-client-" + std::string(purpose) + "-" + Digest(directory.get());
}

}  // namespace platform
