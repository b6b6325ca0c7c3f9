/*
 * Makes a uniquely named scratch folder, switches into it for the object's life, and on
 * destruction goes back and deletes it.
 */
#include "bench/BenchDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace bench {

namespace {

constexpr char kMemoryFolder[] = "/dev/shm";
constexpr char kFolderPrefix[] = "access-bench-";
constexpr char kUniqueSuffix[] = "XXXXXX";

// A file system in memory, so that a slow disk does not swamp what is measured.
std::filesystem::path ScratchParent() {
    std::error_code error;
    if (std::filesystem::is_directory(kMemoryFolder, error)) {
        return kMemoryFolder;
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

BenchDirectory::BenchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (ScratchParent() / kFolderPrefix).string() + kUniqueSuffix;
    // mkdtemp replaces the trailing XXXXXX of pattern in place, so pattern then holds the folder's
    // real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot make a scratch folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
}

BenchDirectory::~BenchDirectory() {
    std::error_code error;
    // The error_code overloads keep the destructor from throwing, and going back first means the
    // folder being removed is no longer the current directory.
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}

}  // namespace bench
