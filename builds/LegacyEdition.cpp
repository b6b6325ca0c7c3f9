/*
 * Builds the legacy edition's description from control::Editions::Legacy, MARVO_VERSION, its
 * desktop file name, and the English interface texts and narrower column widths.
 */
#include "builds/LegacyEdition.h"

#include "access/Editions.h"

namespace builds {

ui::EditionDescription LegacyEdition() {
    ui::EditionDescription edition;
    edition.rules = control::Editions::Legacy();
    edition.version = MARVO_VERSION;
    edition.desktopFileName = "io.github.accessclient.marvo";
    edition.trayTip = "Internet access";
    edition.trafficColumn = "Traffic";
    edition.trafficColumnWidth = 100;
    edition.totalColumn = "Total (M)";
    edition.totalColumnWidth = 55;
    edition.connectedStateName = "State: connected";
    edition.notConnectedStateName = "State: not connected";
    edition.moreMessagesNote = "Further messages are in the Pager window.";
    edition.connectionLostText = QString::fromStdString(edition.rules.lostText);
    edition.connectionRestoredText = "The connection to the server is restored.";
    edition.tooLongFormat = "Please enter no more than %1 characters.";
    edition.sessionHeldFormat = "Another program already has the session of this folder: %1.";
    // The current edition leaves this at its default; this edition alone sets it here.
    edition.focusLoginAtStart = true;
    return edition;
}

}  // namespace builds
