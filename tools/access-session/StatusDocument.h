#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace access_session {

// The status document as a reader needs it: the top-level values of one JSON object, strings
// unescaped and other values as written; nested objects and arrays are skipped whole.
class StatusDocument {
public:
    // None for text that is not one such object.
    static std::optional<StatusDocument> Parse(std::string_view text);

    // A top-level string; empty when there is none.
    std::string Text(const std::string& name) const;
    // A top-level whole number; none when there is none.
    std::optional<long long> Number(const std::string& name) const;

private:
    std::map<std::string, std::string, std::less<>> strings_;
    std::map<std::string, std::string, std::less<>> others_;
};

}  // namespace access_session
