/*
 * Builds JSON text by appending to one string: each field adds a comma when one came before, then
 * its quoted name and a value that is JSON already, while Quoted turns any bytes into a JSON
 * string by checking them as UTF-8 one sequence at a time.
 */
#include "access/JsonObject.h"

#include <array>
#include <cstdio>

namespace control {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
// Written in place of each byte that starts no valid UTF-8 sequence.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence that starts text, or 0 when none does.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t low = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    // The lead byte keeps seven minus length bits of payload, 0x1F for two bytes, 0x0F for three
    // and 0x07 for four, and each continuation byte then adds six bits.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Rejects overlong forms, values past the Unicode range and surrogates: E0 80 80 decodes to 0,
    // below 0x800, so it gives 0 though its bytes are well formed, while C3 A9 gives 0xE9 and
    // length 2.
    return code < low || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

JsonObject& JsonObject::Text(std::string_view name, std::string_view value) {
    return Field(name, Quoted(value));
}

JsonObject& JsonObject::Integer(std::string_view name, std::int64_t value) {
    return Field(name, std::to_string(value));
}

JsonObject& JsonObject::Unsigned(std::string_view name, std::uint64_t value) {
    return Field(name, std::to_string(value));
}

JsonObject& JsonObject::Boolean(std::string_view name, bool value) {
    return Field(name, value ? "true" : "false");
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
    return Field(name, json);
}

JsonObject& JsonObject::Field(std::string_view name, std::string_view json) {
    if (body_.size() > 1) {
        body_ += ',';
    }
    body_ += Quoted(name);
    body_ += ':';
    body_ += json;
    return *this;
}

std::string JsonObject::Quoted(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            json += kReplacement;
            // Only one byte is skipped, so each continuation byte after a bad lead is tried as a
            // start, fails and gets a replacement of its own.
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            json += text.substr(0, length);
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (static_cast<unsigned char>(c) < kFirstPrintable || c == '\x7F') {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            json += escape.data();
        } else {
            json += c;
        }
        text.remove_prefix(length);
    }
    return json + "\"";
}

// Values are joined as they are, unquoted, so each must be JSON already; no values give [].
std::string JsonObject::Array(std::span<const std::string> values) {
    std::string json = "[";
    for (const std::string& value : values) {
        if (json.size() > 1) {
            json += ',';
        }
        json += value;
    }
    return json + "]";
}

}  // namespace control
