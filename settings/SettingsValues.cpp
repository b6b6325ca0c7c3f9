#include "settings/SettingsValues.h"

#include <array>
#include <span>

#include "settings/TextRoutines.h"

namespace settings {

namespace {

struct KeyDefault {
    std::string_view name;
    std::string_view value;
};

constexpr KeyDefault kSavePassword{SettingsValues::kSavePasswordKey, "1"};
constexpr KeyDefault kAutoConnect{SettingsValues::kAutoConnectKey, "0"};
constexpr KeyDefault kAutoConnectRes{SettingsValues::kAutoConnectResKey, "-1"};
constexpr KeyDefault kKeepConn{SettingsValues::kKeepConnKey, "0"};
constexpr KeyDefault kIp{SettingsValues::kIpKey, ""};
constexpr KeyDefault kPort{SettingsValues::kPortKey, "5001"};
constexpr KeyDefault kLogin{SettingsValues::kLoginKey, ""};
// Replaced at once by the scrambled empty password.
constexpr KeyDefault kPass{SettingsValues::kPassKey, ""};

// Without a file the keys are added in one order; a file that was read is completed in
// another, so the lines a user sees depend on which happened.
constexpr std::array kCurrentWithoutFile{kSavePassword, kAutoConnect, kAutoConnectRes, kKeepConn,
                                         kIp,           kPort,        kLogin,          kPass};
constexpr std::array kCurrentCompletion{kSavePassword, kIp,          kPort,           kLogin,
                                        kPass,         kAutoConnect, kAutoConnectRes, kKeepConn};
constexpr std::array kLegacyWithoutFile{kSavePassword, kAutoConnect, kKeepConn, kIp,
                                        kPort,         kLogin,       kPass};
constexpr std::array kLegacyCompletion{kSavePassword, kIp,          kPort,    kLogin,
                                       kPass,         kAutoConnect, kKeepConn};

std::span<const KeyDefault> KeysToAdd(Edition edition, bool fileRead) {
    if (edition == Edition::Legacy) {
        return fileRead ? std::span<const KeyDefault>(kLegacyCompletion) : kLegacyWithoutFile;
    }
    return fileRead ? std::span<const KeyDefault>(kCurrentCompletion) : kCurrentWithoutFile;
}

session::DesKey VolumeKeyFor(std::uint32_t serial) {
    session::DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(serial >> (8 * (i % 4)));
    }
    return key;
}

}  // namespace

void SettingsValues::StartupLoad(Edition edition, std::uint32_t volumeSerial) {
    volumeKey = VolumeKeyFor(volumeSerial);
    const bool fileRead = store.Load() == 0;
    for (const KeyDefault& key : KeysToAdd(edition, fileRead)) {
        if (store.Get(key.name)) {
            continue;
        }
        store.Add(key.name, key.value);
        if (key.name == kPassKey) {
            store.SetScrambled(kPassKey, "", volumeKey, scrambleBuffer);
        }
    }
    // Nobody is told when the file can't be written; the values in memory stay in use.
    store.Save();

    const auto number = [this](std::string_view key) {
        return ToInteger(store.Get(key).value_or(""));
    };
    savePasswordOn = number(kSavePasswordKey) != 0 ? 1 : 0;
    autoConnectOn = number(kAutoConnectKey) != 0 ? 1 : 0;
    if (autoConnectOn == 1 && edition == Edition::Current) {
        autoConnectIndex = number(kAutoConnectResKey);
    }
    keepConnOn = number(kKeepConnKey) != 0 ? 1 : 0;
    serverIp = store.Get(kIpKey).value_or("");
    portText = store.Get(kPortKey).value_or("");
}

}  // namespace settings
