#include "platform/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kOthersBits = 077;
constexpr char kDefaultTemporary[] = "/tmp";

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

}  // namespace platform
