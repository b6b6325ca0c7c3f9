#pragma once

#include <QString>

#include "session/PacketCodec.h"
#include "settings/Edition.h"

namespace ui {

// What makes one program of the family: its texts, its templates (chosen by edition) and the
// few switches of behaviour in which the editions differ.
struct EditionDescription {
    settings::Edition edition = settings::Edition::Current;
    QString version;
    QString trayTip;
    QString trafficColumn;
    QString totalColumn;
    QString noAnswerText;
    QString badLoginText;
    session::AccessRequestForm accessRequestForm = session::AccessRequestForm::WithDirection;
    // Whether the login box has the keyboard focus when the window opens; otherwise no
    // control has it.
    bool focusLoginAtStart = false;
};

}  // namespace ui
