/*
 * Writes text to the given C stream or, with none, keeps it in a string; Line adds a line end and
 * flushes, which a kept text skips.
 */
#include "tools/common/TextOut.h"

namespace tools {

TextOut& TextOut::operator<<(std::string_view text) {
    if (file_ == nullptr) {
        kept_.append(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), file_);
    }
    return *this;
}

void TextOut::Line(std::string_view text) {
    *this << text << "\n";
    Flush();
}

int TextOut::descriptor() const {
    return file_ != nullptr ? ::fileno(file_) : -1;
}

void TextOut::Flush() {
    if (file_ != nullptr) {
        std::fflush(file_);
    }
}

}  // namespace tools
