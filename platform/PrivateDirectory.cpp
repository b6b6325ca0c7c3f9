#include "platform/PrivateDirectory.h"

#include <errno.h>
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

bool PrivateDirectory::MadePrivate(const std::string& path) {
    ::mkdir(path.c_str(), kPrivateMode);
    return IsPrivate(path);
}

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
    if (MadePrivate(own)) {
        return own;
    }
    // Somebody else took that name first. Without a private folder the programs could not see
    // each other, so the user is told, and the home folder's cache serves instead.
    const std::string home = Environment("HOME");
    std::string cache = Environment("XDG_CACHE_HOME");
    if (cache.empty() && !home.empty()) {
        cache = home + "/.cache";
        ::mkdir(cache.c_str(), kPrivateMode);
    }
    const std::string instead = cache.empty() ? std::string() : cache + "/access-client-run";
    const bool found = !instead.empty() && MadePrivate(instead);
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "%s: %s is not this user's private folder; %s\n",
                     program_invocation_short_name, own.c_str(),
                     found ? ("using " + instead + " instead").c_str()
                           : "running programs cannot see each other");
    }
    if (!found) {
        return std::nullopt;
    }
    return instead;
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
