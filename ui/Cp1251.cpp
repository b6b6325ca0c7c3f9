#include "ui/Cp1251.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace ui {

namespace {

constexpr char kCodec[] = "windows-1251";
constexpr char kMissingCharacter = '?';

}  // namespace

QString Cp1251::ToQString(std::string_view bytes) {
    QStringDecoder decoder(kCodec);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string Cp1251::FromQString(const QString& text) {
    QStringEncoder encoder(kCodec);
    const QByteArray encoded = encoder(text);
    if (!encoder.hasError()) {
        return encoded.toStdString();
    }
    // Again one character at a time, to find the ones to replace. A fresh encoder each time,
    // since resetting one does not clear its error.
    std::string bytes;
    for (const uint codePoint : text.toUcs4()) {
        const char32_t character = codePoint;
        QStringEncoder single(kCodec);
        const QByteArray one = single(QString::fromUcs4(&character, 1));
        bytes += single.hasError() || one.size() != 1 ? kMissingCharacter : one.front();
    }
    return bytes;
}

}  // namespace ui
