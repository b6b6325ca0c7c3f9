#include <iostream>

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "tools/common/ToolMain.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

int WriteSettings(const write_settings::WriteSettingsOptions& options) {
    // The same load as the client's own start, so the file has every key the edition expects.
    settings::SettingsValues values;
    values.StartupLoad(options.legacy ? settings::Edition::Legacy : settings::Edition::Current,
                       platform::VolumeSerial());
    options.ApplyTo(values);
    if (values.store.Save() != 0) {
        std::cerr << "write-settings: cannot write " << settings::SettingsStore::kFileName
                  << " in the current directory\n";
        return tools::kExitFailure;
    }
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    return tools::ToolMain<write_settings::WriteSettingsOptions>("write-settings", argc, argv,
                                                                 WriteSettings);
}
