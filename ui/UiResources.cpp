#include "ui/UiResources.h"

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

}  // namespace

QString UiResources::DialogPath(settings::Edition edition, int id) {
    EnsureRegistered();
    const QString folder = edition == settings::Edition::Legacy ? "legacy" : "current";
    return QString(":/%1/dialog-%2.json").arg(folder).arg(id);
}

QIcon UiResources::Icon(int id) {
    EnsureRegistered();
    return QIcon(QString(":/icons/%1.png").arg(id));
}

}  // namespace ui
