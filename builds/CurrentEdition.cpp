#include "builds/CurrentEdition.h"

namespace builds {

ui::EditionDescription CurrentEdition() {
    ui::EditionDescription edition;
    edition.edition = settings::Edition::Current;
    edition.version = CLIENT_VERSION;
    edition.desktopFileName = "io.github.accessclient.client";
    edition.trayTip = "Internet client";
    edition.trafficColumn = "Трафик ";
    edition.trafficColumnWidth = 168;
    edition.totalColumn = "Всего (MB)";
    edition.totalColumnWidth = 100;
    edition.noAnswerText = "Сервер не отвечает.";
    edition.badLoginText = "Неверный пароль (логин)";
    edition.connectedStateName = "Состояние: подключено";
    edition.notConnectedStateName = "Состояние: не подключено";
    edition.connectionLostText = "Соединение с сервером потеряно.";
    edition.connectionRestoredText = "Соединение с сервером восстановлено.";
    edition.hasDirections = true;
    return edition;
}

}  // namespace builds
