/*
 * Builds the current edition's description from control::Editions::Current, the build's
 * CLIENT_VERSION, its desktop file name, and the Russian interface texts and column widths.
 */
#include "builds/CurrentEdition.h"

#include "access/Editions.h"

namespace builds {

ui::EditionDescription CurrentEdition() {
    ui::EditionDescription edition;
    edition.rules = control::Editions::Current();
    edition.version = CLIENT_VERSION;
    edition.desktopFileName = "io.github.accessclient.client";
    edition.trayTip = "Internet client";
    edition.trafficColumn = "Трафик ";
    edition.trafficColumnWidth = 168;
    edition.totalColumn = "Всего (MB)";
    edition.totalColumnWidth = 100;
    edition.connectedStateName = "Состояние: подключено";
    edition.notConnectedStateName = "Состояние: не подключено";
    edition.moreMessagesNote = "Следующие сообщения — в окне «Пейджер».";
    // Taken from the rules, so the lost-connection text always matches theirs; %1 in the two
    // format strings is filled in where they are used.
    edition.connectionLostText = QString::fromStdString(edition.rules.lostText);
    edition.connectionRestoredText = "Соединение с сервером восстановлено.";
    edition.tooLongFormat = "Введите не более %1 символов.";
    edition.sessionHeldFormat = "Сеанс этой папки уже ведёт другая программа: %1.";
    return edition;
}

}  // namespace builds
