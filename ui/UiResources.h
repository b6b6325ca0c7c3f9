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
};

}  // namespace ui
