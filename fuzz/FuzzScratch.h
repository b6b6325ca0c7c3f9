#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

// The file fuzzers work on real files, by the bare names the program uses, in a folder of
// their own: in memory where the system offers it, since every save is flushed to disk.
namespace fuzz_scratch {

// One folder per fuzzer, made on its first input and used again by its later runs: libFuzzer
// ends without running exit handlers, so a folder made anew for each run would stay behind.
inline void EnterScratchDirectory() {
    static const bool entered = [] {
        const std::string name = std::string("access-fuzz-") + program_invocation_short_name;
        std::error_code error;
        for (const char* base : {"/dev/shm", "/tmp"}) {
            const std::filesystem::path folder = std::filesystem::path(base) / name;
            std::filesystem::create_directories(folder, error);
            if (::chdir(folder.c_str()) == 0) {
                return true;
            }
        }
        std::abort();
    }();
    static_cast<void>(entered);
}

inline void WriteFile(const char* name, std::span<const std::uint8_t> bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz_scratch
