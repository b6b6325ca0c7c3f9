/*
 * Builds the resource paths of the compiled-in templates and icons and reads those files, ending
 * the process through Broken when a file cannot be opened.
 */
#include "ui/UiResources.h"

#include <QFile>

#include <cstdlib>

namespace ui {

namespace {

QString TemplatePath(std::string_view edition, const char* kind, int id) {
    // Edition and kind fill %1 and %2 in one call, and the id then fills %3, so edition "a" with
    // dialog 5 gives ":/a/dialog-5.json".
    return QString(":/%1/%2-%3.json")
        .arg(QString::fromUtf8(edition.data(), qsizetype(edition.size())), kind)
        .arg(id);
}

}  // namespace

QString UiResources::DialogPath(std::string_view edition, int id) {
    return TemplatePath(edition, "dialog", id);
}

QString UiResources::MenuPath(std::string_view edition, int id) {
    return TemplatePath(edition, "menu", id);
}

void UiResources::Broken(const QString& path, const QString& reason) {
    qFatal("resource %s: %s", qPrintable(path), qPrintable(reason));
    // Unreachable: qFatal ends the process, but is not declared so.
    std::abort();
}

QByteArray UiResources::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Broken(path, file.errorString());
    }
    return file.readAll();
}

// For example, icon 130 at size 22 gives ":/icons/130-22.png".
QString UiResources::IconPath(int id, int size) {
    return QString(":/icons/%1-%2.png").arg(id).arg(size);
}

}  // namespace ui
