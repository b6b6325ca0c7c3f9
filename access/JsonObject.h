#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace control {

// One JSON object written field by field, in the order given: what the programs publish for
// other programs to read, so its texts are always valid JSON whatever the server sent.
class JsonObject {
public:
    JsonObject& Text(std::string_view name, std::string_view value);
    JsonObject& Integer(std::string_view name, std::int64_t value);
    JsonObject& Unsigned(std::string_view name, std::uint64_t value);
    JsonObject& Boolean(std::string_view name, bool value);
    // A value that is JSON already: an object or an array made by the caller.
    JsonObject& Raw(std::string_view name, std::string_view json);

    // The object's text, on one line.
    std::string Closed() const { return body_ + "}"; }

    // The text as a JSON string, quotes included: control characters escaped, bytes that are
    // not UTF-8 replaced, so that a reader's parser never fails on it.
    static std::string Quoted(std::string_view text);
    // Objects or other values, as one JSON array.
    static std::string Array(std::span<const std::string> values);

private:
    JsonObject& Field(std::string_view name, std::string_view json);

    std::string body_ = "{";
};

}  // namespace control
