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

constexpr const char* Flag(std::int32_t on) {
    return on == 1 ? "1" : "0";
}

}  // namespace

cipher::DesKey SettingsValues::VolumeKeyFor(std::uint32_t serial) {
    cipher::DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(serial >> (8 * (i % 4)));
    }
    return key;
}

void SettingsValues::StartupLoad(Edition edition, std::uint32_t volumeSerial) {
    Load(edition, volumeSerial);
    // Nobody is told when the file can't be written; the values in memory stay in use. A file
    // that needed nothing is left as it is: rewriting it costs two flushes to the disk.
    store.SaveIfChanged();
}

void SettingsValues::Load(Edition edition, std::uint32_t volumeSerial) {
    edition_ = edition;
    volumeKey_ = VolumeKeyFor(volumeSerial);
    const bool fileRead = store.Load() == 0;
    for (const KeyDefault& key : KeysToAdd(edition, fileRead)) {
        if (store.Get(key.name)) {
            continue;
        }
        store.Add(key.name, key.value);
        if (key.name == kPassKey) {
            StorePassword("");
        }
    }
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

std::string SettingsValues::ReadPassword() const {
    return store.GetScrambled(kPassKey, volumeKey_, scrambleBuffer_).value_or("");
}

std::optional<std::string> SettingsValues::StorePassword(std::string_view password) {
    return store.SetScrambled(kPassKey, password, volumeKey_, scrambleBuffer_);
}

void SettingsValues::StoreLoginData(std::string_view login, std::string_view password) {
    StorePassword(savePasswordOn != 0 ? password : "");
    store.Set(kLoginKey, login);
    store.Set(kIpKey, serverIp);
    store.Set(kPortKey, portText);
    // Nobody is told when the file can't be written; the values in memory stay in use.
    store.Save();
}

void SettingsValues::StoreAll(std::string_view login, std::string_view password) {
    store.Set(kSavePasswordKey, Flag(savePasswordOn));
    if (autoConnectOn != 1) {
        autoConnectIndex = kNoAutoConnectIndex;
    }
    store.Set(kAutoConnectKey, Flag(autoConnectOn));
    if (edition_ == Edition::Current) {
        store.Set(kAutoConnectResKey, std::to_string(autoConnectIndex));
    }
    store.Set(kKeepConnKey, Flag(keepConnOn));
    StoreLoginData(login, password);
}

}  // namespace settings
