#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/BlockCipher.h"
#include "settings/Edition.h"
#include "settings/SettingsStore.h"

namespace settings {

// The settings in working form, the store that carries them to and from cln.ini, and the key
// and work buffer of the password scrambling, which never leave it.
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
    // The same without writing: the missing keys take their defaults in memory only, for a
    // program that reads the settings and leaves their file to those who write it.
    void Load(Edition edition, std::uint32_t volumeSerial);

    // The password stored in cln.ini, scrambled for this volume.
    std::string ReadPassword() const;
    // Scrambles the password's first 8 characters into cln.ini's entry (in memory) and returns
    // the password; none when the entry is missing.
    std::optional<std::string> StorePassword(std::string_view password);
    // What every connection made by the user stores: the password (the empty one when it is
    // not to be kept), the login, the server's address and port; then cln.ini is written.
    void StoreLoginData(std::string_view login, std::string_view password);
    // What confirming the setup dialog stores: every value, then the login data.
    void StoreAll(std::string_view login, std::string_view password);

    const cipher::DesKey& volumeKey() const { return volumeKey_; }
    // The key the password is scrambled with on the volume of that serial.
    static cipher::DesKey VolumeKeyFor(std::uint32_t serial);

    std::string serverIp;
    std::int32_t savePasswordOn = 0;
    std::int32_t autoConnectOn = 0;
    // Direction index of the connection at start: 0 local, 1 local + city, 2 world. The
    // legacy edition has none and leaves it at kNoAutoConnectIndex.
    std::int32_t autoConnectIndex = kNoAutoConnectIndex;
    std::string portText;
    std::int32_t keepConnOn = 0;
    SettingsStore store;

private:
    Edition edition_ = Edition::Current;
    // The volume serial, least significant byte first, in bytes 0-3 and again in 4-7.
    cipher::DesKey volumeKey_{};
    mutable ScrambleBuffer scrambleBuffer_{};
};

}  // namespace settings
