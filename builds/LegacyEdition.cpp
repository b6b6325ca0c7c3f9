#include "builds/LegacyEdition.h"

namespace builds {

ui::EditionDescription LegacyEdition() {
    ui::EditionDescription edition;
    edition.edition = settings::Edition::Legacy;
    edition.version = MARVO_VERSION;
    edition.desktopFileName = "io.github.accessclient.marvo";
    edition.trayTip = "Internet access";
    edition.trafficColumn = "Traffic";
    edition.trafficColumnWidth = 100;
    edition.totalColumn = "Total (M)";
    edition.totalColumnWidth = 55;
    edition.noAnswerText = "Server not response";
    edition.badLoginText = "Wrong login or password";
    edition.connectedStateName = "State: connected";
    edition.notConnectedStateName = "State: not connected";
    edition.connectionLostText = "The connection to the server is lost.";
    edition.connectionRestoredText = "The connection to the server is restored.";
    edition.hasDirections = false;
    edition.focusLoginAtStart = true;
    return edition;
}

}  // namespace builds
