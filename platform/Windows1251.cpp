/*
 * Translates between Windows-1251 bytes and UTF-8 text through one 128-entry table for bytes 0x80
 * and up; bytes below that stand for themselves. ToUtf8 maps each byte with ToCodePoint and
 * encodes it with AppendUtf8. FromUtf8 decodes one sequence at a time with DecodeUtf8 and maps it
 * back with FromCodePoint, which searches the same table. The table holds only char16_t values, so
 * AppendUtf8 never needs a four-byte form. DecodeUtf8 accepts every valid sequence, so characters
 * beyond the table are reported as missing rather than as bad UTF-8.
 */
#include "platform/Windows1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

constexpr unsigned kFirstUpper = 0x80;

// The code points of bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// UTF-8 for code points below U+10000: one, two or three bytes.
constexpr char16_t kOneByteLimit = 0x80;
constexpr char16_t kTwoByteLimit = 0x800;
constexpr unsigned kTwoByteLead = 0xC0;
constexpr unsigned kThreeByteLead = 0xE0;
constexpr unsigned kContinuation = 0x80;
constexpr unsigned kPayloadBits = 6;
constexpr unsigned kPayloadMask = 0x3F;

// Keeps only the low six bits under the 10 marker: 0x416 gives 0x80 | 0x16 = 0x96.
char ContinuationByte(unsigned bits) {
    return static_cast<char>(kContinuation | (bits & kPayloadMask));
}

// The forms of a UTF-8 sequence, by its first byte: the bits that tell the form, their value,
// the length of the sequence and the lowest code point it may carry (lower ones are overlong).
struct SequenceForm {
    unsigned leadMask;
    unsigned lead;
    std::size_t length;
    char32_t lowest;
};

// The forms are searched in order. Continuation bytes 0x80 to 0xBF and lead bytes 0xF8 to 0xFF
// match no form and are rejected.
constexpr std::array<SequenceForm, 4> kSequenceForms{{
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kContinuationMask = 0xC0;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kHighestCodePoint = 0x10FFFF;

// The code point of the UTF-8 sequence that text starts with, and the sequence's length; none
// for bytes that are not UTF-8.
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view text) {
    // text must not be empty; FromUtf8 calls this only while bytes remain.
    const auto lead = static_cast<unsigned char>(text.front());
    const auto form =
        std::find_if(kSequenceForms.begin(), kSequenceForms.end(),
                     [lead](const SequenceForm& f) { return (lead & f.leadMask) == f.lead; });
    if (form == kSequenceForms.end() || text.size() < form->length) {
        return std::nullopt;
    }
    // ~leadMask sets the high bits of the unsigned, so kByteMask trims them: lead 0xD0 of the
    // two-byte form keeps 0x10.
    char32_t code = lead & ~form->leadMask & kByteMask;
    for (std::size_t i = 1; i < form->length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & kContinuationMask) != kContinuation) {
            return std::nullopt;
        }
        // For D0 96 this gives (0x10 << 6) | 0x16 = 0x416.
        code = (code << kPayloadBits) | (next & kPayloadMask);
    }
    const bool surrogate = code >= kFirstSurrogate && code <= kLastSurrogate;
    // The overlong C0 80 decodes to 0, below the two-byte form's lowest value of 0x80, and is
    // refused just as a surrogate is.
    if (code < form->lowest || surrogate || code > kHighestCodePoint) {
        return std::nullopt;
    }
    return std::pair{code, form->length};
}

void AppendUtf8(std::string& text, char16_t code) {
    if (code < kOneByteLimit) {
        text.push_back(static_cast<char>(code));
    } else if (code < kTwoByteLimit) {
        text.push_back(static_cast<char>(kTwoByteLead | (code >> kPayloadBits)));
        text.push_back(ContinuationByte(code));
    } else {
        // A char16_t shifted by twelve is at most 0xF, so the lead byte stays within 0xE0 to 0xEF.
        text.push_back(static_cast<char>(kThreeByteLead | (code >> (2 * kPayloadBits))));
        text.push_back(ContinuationByte(code >> kPayloadBits));
        text.push_back(ContinuationByte(code));
    }
}

}  // namespace

std::string Windows1251::ToUtf8(std::string_view bytes) {
    std::string text;
    // Upper-half bytes mostly take two UTF-8 bytes each; three-byte ones may make the string grow
    // past this.
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        AppendUtf8(text, ToCodePoint(byte));
    }
    return text;
}

std::optional<std::string> Windows1251::FromUtf8(std::string_view text, std::string& error) {
    std::string bytes;
    std::size_t at = 0;
    // character counts sequences, not bytes, so the error names a character position.
    for (std::size_t character = 1; at < text.size(); ++character) {
        const auto decoded = DecodeUtf8(text.substr(at));
        if (!decoded) {
            error = "character " + std::to_string(character) + " is not UTF-8";
            return std::nullopt;
        }
        // Any valid code point up to U+10FFFF reaches this point; those outside the table lead to
        // the second error.
        const std::optional<char> byte = FromCodePoint(decoded->first);
        if (!byte) {
            error = "character " + std::to_string(character) + " has no Windows-1251 form";
            return std::nullopt;
        }
        bytes.push_back(*byte);
        at += decoded->second;
    }
    return bytes;
}

char16_t Windows1251::ToCodePoint(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    // Byte 0xC0 reads table entry 0xC0 - 0x80 = 0x40.
    return value < kFirstUpper ? char16_t(value) : kUpperHalf[value - kFirstUpper];
}

std::optional<char> Windows1251::FromCodePoint(char32_t codePoint) {
    if (codePoint < kFirstUpper) {
        return static_cast<char>(codePoint);
    }
    // A linear search over the 128 entries; the found entry's index turns back into the byte, so
    // index 0x40 gives 0xC0.
    const auto found = std::find(kUpperHalf.begin(), kUpperHalf.end(), codePoint);
    if (found == kUpperHalf.end()) {
        return std::nullopt;
    }
    return static_cast<char>(kFirstUpper + (found - kUpperHalf.begin()));
}

}  // namespace platform
