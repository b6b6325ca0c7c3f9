/*
 * Holds both editions' rules in one table, built once on the first call to any lookup, and hands
 * out references and pointers into it that stay valid for the rest of the program; Current and
 * Legacy take fixed places, while ByProgram searches by the program's name.
 */
#include "access/Editions.h"

#include <array>

namespace control {

namespace {

const std::array<EditionRules, 2>& Table() {
    static const std::array<EditionRules, 2> table{{
        {.settingsKeys = settings::Edition::Current,
         .hasDirections = true,
         .name = "current",
         .program = "client",
         .noAnswerText = "Сервер не отвечает.",
         .badLoginText = "Неверный пароль (логин)",
         .lostText = "Соединение с сервером потеряно."},
        {.settingsKeys = settings::Edition::Legacy,
         .hasDirections = false,
         .name = "legacy",
         .program = "marvo",
         .noAnswerText = "Server not response",
         .badLoginText = "Wrong login or password",
         .lostText = "The connection to the server is lost."},
    }};
    return table;
}

}  // namespace

const EditionRules& Editions::Current() {
    // Index 0 is the current edition and 1 the legacy one, so the table's entries must keep this
    // order.
    return Table()[0];
}

const EditionRules& Editions::Legacy() {
    return Table()[1];
}

const EditionRules* Editions::ByProgram(std::string_view program) {
    for (const EditionRules& rules : Table()) {
        if (rules.program == program) {
            return &rules;
        }
    }
    return nullptr;
}

}  // namespace control
