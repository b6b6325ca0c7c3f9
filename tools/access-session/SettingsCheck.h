#pragma once

#include <optional>
#include <string>

#include "access/AccessResults.h"

namespace access_session {

// Settings that cannot log in, found before the network is tried: a mistake in cln.ini would
// otherwise look like a server that does not answer, and a service would try it again for ever.
class SettingsCheck {
public:
    // Where the password comes from, as the message names it.
    enum class PasswordFrom { SettingsFile, Credential };

    // What is wrong, naming the key and what it holds; none when the settings can be used.
    static std::optional<std::string> Problem(const control::SetupValues& values,
                                              const control::LoginData& login,
                                              PasswordFrom passwordFrom);
};

}  // namespace access_session
