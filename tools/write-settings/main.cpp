#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"
#include "tools/common/PasswordSource.h"
#include "tools/common/ToolMain.h"
#include "tools/write-settings/SetupInterview.h"
#include "tools/write-settings/TerminalPrompt.h"
#include "tools/write-settings/WriteSettingsOptions.h"

namespace {

using tools::PasswordSource;
using write_settings::TerminalPrompt;
using write_settings::WriteSettingsOptions;

// The name the program was called by: installed, it is not the build's.
std::string programName = "write-settings";

int Fail(const std::string& why) {
    std::cerr << programName << ": " << why << "\n";
    return tools::kExitFailure;
}

// A command line that cannot be acted on, as the tools answer one.
int UsageError(const std::string& why) {
    std::cerr << programName << ": " << why << "\n" << WriteSettingsOptions::Usage();
    return tools::kExitUsage;
}

// Makes the folder the first set-up asks for, as the launcher and the service make theirs:
// its cln.ini holds the password, so only its owner may enter it. Its parents are made as
// mkdir -p makes them.
std::error_code MakeFolder(const std::string& path) {
    std::error_code error;
    if (std::filesystem::create_directories(path, error)) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return error;
}

// The password the options point at: a file, standard input or the credential; none with no
// error when they point nowhere.
PasswordSource::Reading ReadPassword(const WriteSettingsOptions& options) {
    if (!options.passwordFile) {
        return PasswordSource::FromCredential();
    }
    return PasswordSource::FromFile(*options.passwordFile);
}

// cln.ini holds the password: whatever mode an older file had, nobody but its owner reads it.
bool KeepToOwner() {
    using std::filesystem::perms;
    std::error_code error;
    std::filesystem::permissions(settings::SettingsStore::kFileName,
                                 perms::group_all | perms::others_all,
                                 std::filesystem::perm_options::remove, error);
    return !error;
}

int WriteSettings(const WriteSettingsOptions& given) {
    WriteSettingsOptions options = given;
    if (options.passwordFile == PasswordSource::kStandardInput && TerminalPrompt::Available()) {
        return UsageError(
            "--password-file -: standard input is a terminal; leave the option "
            "out to be asked for the password unseen");
    }
    // Before the folder becomes the current one: a password file's path is the caller's.
    const PasswordSource::Reading reading = ReadPassword(options);
    if (!reading.error.empty()) {
        return Fail(reading.error);
    }
    if (!reading.warning.empty()) {
        std::cerr << programName << ": warning: " << reading.warning << "\n";
    }
    std::optional<std::string> password = reading.password;
    const std::string missing = options.Missing(password.has_value());
    const bool asking = !missing.empty() && TerminalPrompt::Available();
    if (!missing.empty() && !asking) {
        return UsageError(missing + " missing, and standard input is no terminal to ask on");
    }
    // The settings name their file bare, and the volume serial is that of the current folder.
    // A folder not there yet is made once every answer is in, so nothing is left when one is
    // missing.
    const bool folderThere = ::chdir(options.directory.c_str()) == 0;
    if (!folderThere && errno != ENOENT) {
        return Fail("cannot use the folder " + options.directory + ": " + std::strerror(errno));
    }
    if (asking) {
        // The folder as it stands offers its values.
        settings::SettingsStore current;
        if (folderThere) {
            current.Load();
        }
        const std::uint32_t serial = folderThere ? platform::VolumeSerial() : 0;
        if (!write_settings::SetupInterview(current, serial).Complete(options, password)) {
            return Fail("no answer: nothing written");
        }
    }
    if (!folderThere) {
        const std::error_code error = MakeFolder(options.directory);
        if (error || ::chdir(options.directory.c_str()) != 0) {
            return Fail("cannot make the folder " + options.directory + ": " +
                        (error ? error.message() : std::strerror(errno)));
        }
    }
    const std::string folder = std::filesystem::current_path().string();
    const std::uint32_t volumeSerial = platform::VolumeSerial();
    // The same load as the windows' own start, so the file has every key the edition expects.
    settings::SettingsValues values;
    values.StartupLoad(options.edition.settingsKeys, volumeSerial);
    if (values.store.fileUnusable()) {
        return Fail(std::string(settings::SettingsStore::kFileName) + " in " + folder +
                    " cannot be read, and is left as it is");
    }
    options.ApplyTo(values, password);
    if (values.store.Save() != 0 || !KeepToOwner()) {
        return Fail("cannot write " + std::string(settings::SettingsStore::kFileName) + " in " +
                    folder);
    }
    std::cout << options.Summary(folder, password) << std::endl;
    return tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0) {
        programName = std::filesystem::path(argv[0]).filename().string();
    }
    return tools::ToolMain<WriteSettingsOptions>(programName.c_str(), argc, argv, WriteSettings);
}
