#pragma once

#include <filesystem>

namespace bench {

// A scratch folder of its own, made the current directory while the object lives: the files
// under test are read and written there, in memory where /dev/shm exists, and removed at the
// end.
class BenchDirectory {
public:
    BenchDirectory();
    ~BenchDirectory();

    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace bench
