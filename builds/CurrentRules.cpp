/*
 * Returns the current edition's rules: its settings keys, direction buttons on, its names and
 * Russian failure texts.
 */
#include "builds/CurrentRules.h"

namespace builds {

control::EditionRules CurrentRules() {
    return {.settingsKeys = settings::Edition::Current,
            .hasDirections = true,
            .name = "current",
            .program = "client",
            .noAnswerText = "Сервер не отвечает.",
            .badLoginText = "Неверный пароль (логин)"};
}

}  // namespace builds
