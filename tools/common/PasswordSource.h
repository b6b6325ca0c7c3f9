#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tools {

// Where a tool takes a password from instead of its command line, which every user of the
// machine can read: a file, standard input, or the credential systemd hands a service. The text
// is UTF-8; the password is its first line without the line's end, in Windows-1251, the bytes
// cln.ini and the access protocol carry.
class PasswordSource {
public:
    // The name that stands for standard input.
    static constexpr char kStandardInput[] = "-";
    // More than this is no password file: a mistaken path, not a password.
    static constexpr std::size_t kMostBytes = 4096;
    // The variable systemd names the service's credentials folder by, and the credential in it.
    static constexpr char kCredentialsVariable[] = "CREDENTIALS_DIRECTORY";
    static constexpr char kCredentialName[] = "password";

    struct Reading {
        // The password, possibly empty. None: error says why, or is empty when no password was
        // given at all (only FromCredential says so).
        std::optional<std::string> password;
        std::string error;
        // To be said, the password being used all the same: the file is there for every user
        // to read.
        std::string warning;
    };

    // The first line of the file, or of standard input for kStandardInput.
    static Reading FromFile(const std::string& path);
    // The first line of $CREDENTIALS_DIRECTORY/password. No password and no error when the
    // variable is not set or the folder holds no such credential.
    static Reading FromCredential();

private:
    static Reading FromDescriptor(int descriptor, const std::string& name);
};

}  // namespace tools
