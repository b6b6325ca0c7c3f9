#include "builds/CurrentRules.h"

namespace builds {

control::EditionRules CurrentRules() {
    return {.settingsKeys = settings::Edition::Current,
            .hasDirections = true,
            .name = "current",
            .noAnswerText = "Сервер не отвечает.",
            .badLoginText = "Неверный пароль (логин)"};
}

}  // namespace builds
