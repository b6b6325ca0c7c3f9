#pragma once

#include <QString>

#include "access/EditionRules.h"

namespace ui {

// What makes one program of the family: the rules every front end follows, and the window's
// texts and looks. Its templates are those of the edition named in the rules.
struct EditionDescription {
    control::EditionRules rules;
    QString version;
    // The desktop entry the installed program is started from, so desktops match its windows.
    QString desktopFileName;
    QString trayTip;
    QString trafficColumn;
    int trafficColumnWidth = 0;
    QString totalColumn;
    int totalColumnWidth = 0;
    // What a screen reader says of the state lamp in each state.
    QString connectedStateName;
    QString notConnectedStateName;
    // The desktop notifications of a connection lost, and restored, while the window is hidden.
    QString connectionLostText;
    QString connectionRestoredText;
    // Under the newest message box once no more boxes open: where the further messages are.
    QString moreMessagesNote;
    // The platform's words for a text over an edit's limit; %1 is the limit.
    QString tooLongFormat;
    // Why the program does not start while another has the folder's session; %1 names it.
    QString sessionHeldFormat;
    // Whether the login box has the keyboard focus when the window opens; otherwise no
    // control has it.
    bool focusLoginAtStart = false;
};

}  // namespace ui
