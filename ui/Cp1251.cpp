/*
 * Converts Windows-1251 bytes to and from QString through the platform's table, one character per
 * byte, optionally folding CR LF into LF.
 */
#include "ui/Cp1251.h"

#include <QList>

#include "platform/Windows1251.h"

namespace ui {

namespace {

constexpr char kMissingCharacter = '?';

}  // namespace

// By the platform's own table rather than Qt's converters, which would load a converter
// library's tables for this alone.
QString Cp1251::ToQString(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(platform::Windows1251::ToCodePoint(byte));
    }
    return text;
}

QString Cp1251::ToPlainText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Only the CR of a CR LF pair is dropped: "a\r\nb" gives "a\nb", while a lone CR or a CR
        // at the very end stays.
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            continue;
        }
        *out++ = QChar(platform::Windows1251::ToCodePoint(bytes[at]));
    }
    // Trims the slots left unwritten by the dropped CRs.
    text.truncate(out - text.data());
    return text;
}

std::string Cp1251::FromQString(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs, so a character beyond the BMP yields one '?', not two.
    for (const uint codePoint : text.toUcs4()) {
        bytes += platform::Windows1251::FromCodePoint(codePoint).value_or(kMissingCharacter);
    }
    return bytes;
}

}  // namespace ui
