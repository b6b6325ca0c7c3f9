#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// Where a tool writes its lines: standard output or error, or a text kept for a test to read.
// The tools write through the C library's streams rather than iostream, whose locale machinery
// is most of a statically linked program for a small board.
class TextOut {
public:
    // Writes to file, standard output or error.
    explicit TextOut(std::FILE* file) : file_(file) {}
    // Keeps what is written, for text().
    TextOut() = default;

    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(std::string_view text);
    // Writes text and a line end and flushes them, so that a reader sees each line at once.
    void Line(std::string_view text);
    void Flush();

    const std::string& text() const { return kept_; }
    // The file's descriptor; -1 for a kept text.
    int descriptor() const;

private:
    std::FILE* file_ = nullptr;
    std::string kept_;
};

}  // namespace tools
