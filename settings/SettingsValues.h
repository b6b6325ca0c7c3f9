#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/BlockCipher.h"
#include "settings/Edition.h"
#include "settings/SettingsStore.h"

namespace settings {

// The settings in working form, the store that carries them to and from cln.ini, and the key
// and work buffer of the password scrambling. The setup dialog holds one; the main window
// reads the values and sets sessionLocked.
class SettingsValues {
public:
    static constexpr std::string_view kSavePasswordKey = "SavePassword";
    static constexpr std::string_view kAutoConnectKey = "AutoConnect";
    static constexpr std::string_view kAutoConnectResKey = "AutoConnectRes";
    static constexpr std::string_view kKeepConnKey = "KeepConn";
    static constexpr std::string_view kIpKey = "IP";
    static constexpr std::string_view kPortKey = "Port";
    static constexpr std::string_view kLoginKey = "Login";
    static constexpr std::string_view kPassKey = "Pass";

    static constexpr std::int32_t kNoAutoConnectIndex = -1;

    // Run once, on a new object, with the current directory the one that holds cln.ini:
    // builds the volume key from volumeSerial, reads the file, adds the edition's missing
    // keys with their defaults, writes the file back and derives the values.
    void StartupLoad(Edition edition, std::uint32_t volumeSerial);

    // 1 while the session has access granted.
    std::int32_t sessionLocked = 0;
    std::string serverIp;
    std::int32_t savePasswordOn = 0;
    std::int32_t autoConnectOn = 0;
    // Direction index of the connection at start: 0 local, 1 local + city, 2 world. The
    // legacy edition has none and leaves it at kNoAutoConnectIndex.
    std::int32_t autoConnectIndex = kNoAutoConnectIndex;
    std::string portText;
    std::int32_t keepConnOn = 0;
    SettingsStore store;
    // The volume serial, least significant byte first, in bytes 0-3 and again in 4-7.
    session::DesKey volumeKey{};
    ScrambleBuffer scrambleBuffer{};
};

}  // namespace settings
