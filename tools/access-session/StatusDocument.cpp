/*
 * Parses a single flat JSON object into two name-to-text maps, one for string values and one for
 * every other value, and answers lookups from them. A file-local Reader holds a view of the text
 * still unread, and each of its calls consumes from the front, skipping whitespace first. Parse
 * drives it in the object's order: '{', then name, ':' and value pairs separated by ',', then '}'
 * with nothing but whitespace after. Strings are unescaped as they are read, numbers and literals
 * keep their written text, and nested objects or arrays are skipped and stored as empty text.
 * Number parses the stored text only when asked.
 */
#include "tools/access-session/StatusDocument.h"

#include <cstdint>

#include "tools/common/OptionValues.h"

namespace access_session {

namespace {

constexpr int kHexBase = 16;
constexpr std::size_t kEscapeDigits = 4;

// Reads JSON from the front of text, which it consumes.
class Reader {
public:
    // The view only ever shrinks from the front, and every method below relies on it starting at
    // the first unread character.
    explicit Reader(std::string_view text) : text_(text) {}

    // Consumes c after any whitespace. On a mismatch only the whitespace is consumed, so the
    // caller can try another character next, as Parse does with '}' after '{'.
    bool Take(char c) {
        SkipSpace();
        if (text_.empty() || text_.front() != c) {
            return false;
        }
        text_.remove_prefix(1);
        return true;
    }

    bool AtString() {
        SkipSpace();
        return !text_.empty() && text_.front() == '"';
    }

    // Reads from the opening quote through the closing one. Text that ends before the closing
    // quote, or an escape that cannot be read, gives none.
    std::optional<std::string> String() {
        if (!Take('"')) {
            return std::nullopt;
        }
        std::string value;
        while (!text_.empty()) {
            const char c = text_.front();
            text_.remove_prefix(1);
            if (c == '"') {
                return value;
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last character leaves no escape to read, so the string is
            // rejected instead of being read past the end.
            if (text_.empty() || !Escape(value)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // A number or a literal as written, or a nested value skipped (empty then).
    std::optional<std::string> Other() {
        SkipSpace();
        if (!text_.empty() && (text_.front() == '{' || text_.front() == '[')) {
            return SkipNested() ? std::optional<std::string>("") : std::nullopt;
        }
        // The value runs up to the next comma, closing brace or whitespace, so in `"a": 12}` it is
        // "12". Its form is not checked here.
        const std::size_t end = text_.find_first_of(",} \t\r\n");
        // An end of 0 means there is no value at all, as in `"a":,`. npos means the text ended
        // without a closing brace, so it cannot be a whole object.
        if (end == 0 || end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string value(text_.substr(0, end));
        text_.remove_prefix(end);
        return value;
    }

    bool AtEnd() {
        SkipSpace();
        return text_.empty();
    }

private:
    void SkipSpace() {
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t' ||
                                  text_.front() == '\r' || text_.front() == '\n')) {
            text_.remove_prefix(1);
        }
    }

    // Called just after the backslash, with at least one character left. Quote, backslash, slash
    // and any other unlisted character are kept as themselves.
    bool Escape(std::string& value) {
        const char c = text_.front();
        text_.remove_prefix(1);
        switch (c) {
            case 'n':
                value += '\n';
                return true;
            case 'r':
                value += '\r';
                return true;
            case 't':
                value += '\t';
                return true;
            case 'b':
                value += '\b';
                return true;
            case 'f':
                value += '\f';
                return true;
            case 'u':
                return Unicode(value);
            default:
                value += c;
                return true;
        }
    }

    // \uXXXX of the basic plane, as UTF-8; what the writer escapes is control characters.
    bool Unicode(std::string& value) {
        if (text_.size() < kEscapeDigits) {
            return false;
        }
        std::uint32_t code = 0;
        for (std::size_t i = 0; i < kEscapeDigits; ++i) {
            const char digit = text_[i];
            const int number = digit >= '0' && digit <= '9'   ? digit - '0'
                               : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                               : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                              : -1;
            if (number < 0) {
                return false;
            }
            code = code * kHexBase + static_cast<std::uint32_t>(number);
        }
        text_.remove_prefix(kEscapeDigits);
        if (code < 0x80) {
            value += static_cast<char>(code);
        } else if (code < 0x800) {
            value += static_cast<char>(0xC0 | (code >> 6));
            value += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            value += static_cast<char>(0xE0 | (code >> 12));
            value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            value += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    // Skips an object or array, strings inside it included.
    bool SkipNested() {
        // Depth counts open brackets. The first character read is the opening bracket, so depth
        // becomes 1, and the walk ends when it drops back to 0, as after the final ']' of
        // `[1,[2]]`. Brackets inside strings are not counted, and an escaped quote does not end a
        // string.
        std::size_t depth = 0;
        bool inString = false;
        while (!text_.empty()) {
            const char c = text_.front();
            text_.remove_prefix(1);
            if (inString) {
                if (c == '\\' && !text_.empty()) {
                    text_.remove_prefix(1);
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return true;
            }
        }
        // The text ran out inside the nested value.
        return false;
    }

    std::string_view text_;
};

}  // namespace

std::optional<StatusDocument> StatusDocument::Parse(std::string_view text) {
    Reader reader(text);
    StatusDocument document;
    if (!reader.Take('{')) {
        return std::nullopt;
    }
    // An empty object is valid only when nothing but whitespace follows it.
    if (reader.Take('}')) {
        return reader.AtEnd() ? std::optional(document) : std::nullopt;
    }
    do {
        const std::optional<std::string> name = reader.String();
        if (!name || !reader.Take(':')) {
            return std::nullopt;
        }
        // The value's first character decides the map: a quoted value goes to strings_, any other
        // to others_. A repeated name overwrites the earlier value in its map.
        const bool isString = reader.AtString();
        const std::optional<std::string> value = isString ? reader.String() : reader.Other();
        if (!value) {
            return std::nullopt;
        }
        (isString ? document.strings_ : document.others_)[*name] = *value;
    } while (reader.Take(','));
    // After the last pair only '}' and trailing whitespace may remain, so `{"a":1} x` is rejected.
    if (!reader.Take('}') || !reader.AtEnd()) {
        return std::nullopt;
    }
    return document;
}

std::string StatusDocument::Text(const std::string& name) const {
    const auto found = strings_.find(name);
    // A missing name and a present empty string both give empty text. A non-string value stored
    // under the same name is not consulted.
    return found == strings_.end() ? std::string() : found->second;
}

std::optional<long long> StatusDocument::Number(const std::string& name) const {
    const auto found = others_.find(name);
    // Strict integer parse of the written text: "42" gives 42, while "4.2", "true" or a skipped
    // nested value (empty text) give none.
    return found == others_.end() ? std::nullopt : tools::ParseInteger<long long>(found->second);
}

}  // namespace access_session
