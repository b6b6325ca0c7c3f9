#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace testing_support {

// A new temporary directory that is the current directory for the object's life, for code
// that opens its files by bare names. Removed afterwards, whatever modes a test left on it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    // A file system in memory where there is one (the temporary folder otherwise), so that a
    // slow disk does not swamp what a benchmark measures.
    static std::filesystem::path MemoryFolder();
    ~ScratchDirectory();

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    static void Write(const std::string& name, std::string_view bytes);
    // None when the file can't be read.
    static std::optional<std::string> Read(const std::string& name);
    // The names of everything in the directory.
    static std::set<std::string> Names();

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace testing_support
