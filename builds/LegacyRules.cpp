/*
 * Returns the legacy edition's rules: legacy settings keys, no directions, its names and English
 * failure texts.
 */
#include "builds/LegacyRules.h"

namespace builds {

control::EditionRules LegacyRules() {
    return {.settingsKeys = settings::Edition::Legacy,
            .hasDirections = false,
            .name = "legacy",
            .program = "marvo",
            .noAnswerText = "Server not response",
            .badLoginText = "Wrong login or password"};
}

}  // namespace builds
