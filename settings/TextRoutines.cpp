/*
 * Parses settings lines: a line is split at '=' into fields, each field must hold exactly one
 * blank-separated word, and numbers are read with clamping to int32. Runs of a separator count as
 * one, so "a==b" gives name a and value b.
 */
#include "settings/TextRoutines.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace settings {

namespace {

constexpr std::string_view kWordSeparators = " \t";
constexpr char kNameValueSeparator = '=';

std::optional<std::string> FieldOf(std::string_view text, std::size_t n,
                                   std::string_view separators) {
    const auto isSeparator = [separators](char c) {
        return separators.find(c) != std::string_view::npos;
    };
    std::size_t pos = 0;
    // Each pass moves pos to the start of field k, then for k < n skips that field's text; running
    // out of text first means there is no field n.
    for (std::size_t k = 0; k <= n; ++k) {
        while (pos < text.size() && isSeparator(text[pos])) {
            ++pos;
        }
        if (pos == text.size()) {
            return std::nullopt;
        }
        if (k < n) {
            while (pos < text.size() && !isSeparator(text[pos])) {
                ++pos;
            }
        }
    }
    const std::size_t end = std::min(text.find_first_of(separators, pos), text.size());
    std::string out(text.substr(pos, end - pos));
    if (out.ends_with('\n')) {
        out.pop_back();
    }
    return out;
}

}  // namespace

std::optional<std::string> GetField(std::string_view text, std::size_t n, char separator) {
    return FieldOf(text, n, std::string_view(&separator, 1));
}

std::optional<std::string> GetWord(std::string_view text, std::size_t n) {
    return FieldOf(text, n, kWordSeparators);
}

std::optional<std::string> ParseLine(std::string_view line, std::size_t n) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    // Leading separators are skipped, so without this check "=x" would give x as the name.
    if (line.starts_with(kNameValueSeparator)) {
        return std::nullopt;
    }
    const std::optional<std::string> field = GetField(line, n, kNameValueSeparator);
    if (!field) {
        return std::nullopt;
    }
    std::optional<std::string> word = GetWord(*field, 0);
    // A second word rejects the line, e.g. "my name = x".
    if (!word || GetWord(*field, 1)) {
        return std::nullopt;
    }
    return word;
}

std::int32_t ToInteger(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Text without digits gives 0; 9999999999 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace settings
