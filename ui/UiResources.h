#pragma once

#include <QIcon>
#include <QString>

#include "settings/Edition.h"

namespace ui {

// The files compiled into the program: dialog templates of both editions and the icons,
// each named by its resource id.
class UiResources {
public:
    static QString DialogPath(settings::Edition edition, int id);
    static QString MenuPath(settings::Edition edition, int id);
    static QIcon Icon(int id);

    // A compiled-in resource that is missing or broken is a defect of the build itself: the
    // program ends with the reason.
    [[noreturn]] static void Broken(const QString& path, const QString& reason);
};

}  // namespace ui
