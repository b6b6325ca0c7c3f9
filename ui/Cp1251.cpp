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

std::string Cp1251::FromQString(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const uint codePoint : text.toUcs4()) {
        bytes += platform::Windows1251::FromCodePoint(codePoint).value_or(kMissingCharacter);
    }
    return bytes;
}

}  // namespace ui
