#pragma once

#include <string>

#include "settings/Edition.h"

namespace control {

// What a program of the family is, as far as it concerns every front end: the keys of its
// settings file, whether it works with directions, its name and the texts of its failures.
struct EditionRules {
    settings::Edition settingsKeys = settings::Edition::Current;
    // Direction buttons that are enabled and disabled, access requests that name the direction
    // and a start-up direction in the settings. Without them one connect command stands for
    // all, and the access request carries no direction.
    bool hasDirections = true;
    // Names the edition's own files and folders: its templates, its place among running copies.
    std::string name = "current";
    // The program of the edition, as its users call it.
    std::string program = "client";
    // The failures of a login, as the user is told of them (UTF-8).
    std::string noAnswerText;
    std::string badLoginText;
    // A granted session that the server stopped answering (UTF-8).
    std::string lostText;
};

}  // namespace control
