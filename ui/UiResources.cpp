#include "ui/UiResources.h"

#include <QFile>

#include <cstdlib>

// The resources sit in a static library, whose unreferenced object files the linker drops;
// registering them by name keeps them. The macro must be used outside any namespace.
static void RegisterUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace ui {

namespace {

void EnsureRegistered() {
    static const bool registered = (RegisterUiResources(), true);
    static_cast<void>(registered);
}

QString TemplatePath(settings::Edition edition, const char* kind, int id) {
    EnsureRegistered();
    const QString folder = edition == settings::Edition::Legacy ? "legacy" : "current";
    return QString(":/%1/%2-%3.json").arg(folder, kind).arg(id);
}

}  // namespace

QString UiResources::DialogPath(settings::Edition edition, int id) {
    return TemplatePath(edition, "dialog", id);
}

QString UiResources::MenuPath(settings::Edition edition, int id) {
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

QIcon UiResources::Icon(int id) {
    EnsureRegistered();
    QIcon icon;
    // With their sizes given, the images are read only when one of them is drawn.
    for (const int size : kIconSizes) {
        icon.addFile(QString(":/icons/%1-%2.png").arg(id).arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace ui
