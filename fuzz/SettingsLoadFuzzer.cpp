// Feeds arbitrary bytes as cln.ini to the start-up load of both editions, which writes the
// file back; once it has, loading and writing again must give the same file and values.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzScratch.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsValues.h"

namespace {

constexpr std::uint32_t kVolumeSerial = 0x12345678;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_scratch::EnterScratchDirectory();
    const std::span<const std::uint8_t> bytes(data, size);
    const bool legacy = size > 0 && (data[0] & 1) != 0;
    const auto edition = legacy ? settings::Edition::Legacy : settings::Edition::Current;
    fuzz_scratch::WriteFile(settings::SettingsStore::kFileName, bytes);
    // The first load keeps what it understood and adds what was missing, at the end; keys
    // without a value are such. From the second load on the file no longer changes.
    settings::SettingsValues().StartupLoad(edition, kVolumeSerial);
    settings::SettingsValues first;
    first.StartupLoad(edition, kVolumeSerial);
    const std::string saved = fuzz_scratch::ReadFile(settings::SettingsStore::kFileName);
    settings::SettingsValues second;
    second.StartupLoad(edition, kVolumeSerial);
    if (fuzz_scratch::ReadFile(settings::SettingsStore::kFileName) != saved ||
        first.serverIp != second.serverIp || first.portText != second.portText ||
        first.keepConnOn != second.keepConnOn ||
        first.autoConnectIndex != second.autoConnectIndex) {
        __builtin_trap();
    }
    return 0;
}
