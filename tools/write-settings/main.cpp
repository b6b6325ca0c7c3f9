#include <iostream>
#include <string>
#include <vector>

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitCannotWrite = 1;

}  // namespace

int main(int argc, char** argv) {
    using write_settings::WriteSettingsOptions;
    const WriteSettingsOptions options =
        WriteSettingsOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (options.outcome == WriteSettingsOptions::Outcome::Help) {
        std::cout << WriteSettingsOptions::Usage() << std::flush;
        return 0;
    }
    if (options.outcome == WriteSettingsOptions::Outcome::Invalid) {
        std::cerr << "write-settings: " << options.error << "\n" << WriteSettingsOptions::Usage();
        return kExitUsage;
    }
    // The same load as the client's own start, so the file has every key the edition expects.
    settings::SettingsValues values;
    values.StartupLoad(options.legacy ? settings::Edition::Legacy : settings::Edition::Current,
                       platform::VolumeSerial());
    options.ApplyTo(values);
    if (values.store.Save() != 0) {
        std::cerr << "write-settings: cannot write " << settings::SettingsStore::kFileName
                  << " in the current directory\n";
        return kExitCannotWrite;
    }
    return 0;
}
