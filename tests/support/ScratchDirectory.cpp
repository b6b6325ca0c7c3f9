/*
 * Makes a uniquely named folder and moves the process into it, remembering the previous current
 * directory. The static helpers take bare names, so they act on the current directory, normally
 * the scratch folder. The destructor goes back first, then gives the owner full access to the
 * scratch folder itself so remove_all can enter it, ignoring every error.
 */
#include "support/ScratchDirectory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace {

constexpr char kMemoryFolder[] = "/dev/shm";

}  // namespace

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent)
    : previous_(std::filesystem::current_path()) {
    std::string pattern = (parent / "access-scratch-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string that then
    // becomes the path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch directory in " + parent.string());
    }
    path_ = pattern;
    // Every relative path in the process resolves here until the destructor runs.
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Errors are collected, not thrown, since a destructor must not throw.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::MemoryFolder() {
    std::error_code error;
    // The error_code keeps a missing or unreadable folder from throwing.
    if (std::filesystem::is_directory(kMemoryFolder, error)) {
        return kMemoryFolder;
    }
    return std::filesystem::temp_directory_path();
}

void ScratchDirectory::Write(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write covers both a failed open and a failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::optional<std::string> ScratchDirectory::Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> ScratchDirectory::Names() {
    std::set<std::string> names;
    // directory_iterator never yields "." or "..", but hidden names are included.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace testing_support
