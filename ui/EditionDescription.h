#pragma once

#include <QString>

#include "settings/Edition.h"

namespace ui {

// What makes one program of the family: its texts, its templates (chosen by edition) and the
// few switches of behaviour in which the editions differ.
struct EditionDescription {
    settings::Edition edition = settings::Edition::Current;
    QString version;
    // The desktop entry the installed program is started from, so desktops match its windows.
    QString desktopFileName;
    QString trayTip;
    QString trafficColumn;
    int trafficColumnWidth = 0;
    QString totalColumn;
    int totalColumnWidth = 0;
    QString noAnswerText;
    QString badLoginText;
    // What a screen reader says of the state lamp in each state.
    QString connectedStateName;
    QString notConnectedStateName;
    // The desktop notifications of a connection lost, and restored, while the window is hidden.
    QString connectionLostText;
    QString connectionRestoredText;
    // Three direction buttons that the program enables and disables, and access requests that
    // name the direction. Without them one connect button stands where the first one is, no
    // control is ever enabled or disabled, and the access request carries no direction.
    bool hasDirections = true;
    // Whether the login box has the keyboard focus when the window opens; otherwise no
    // control has it.
    bool focusLoginAtStart = false;
};

}  // namespace ui
