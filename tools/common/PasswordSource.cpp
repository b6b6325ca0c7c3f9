/*
 * Reads a password from a named file, from standard input or from the service credential folder,
 * all through one descriptor-based reader. That reader limits the size, keeps only the first line,
 * rejects zero bytes, converts the UTF-8 text to Windows-1251, and warns when a regular file can
 * be read by everyone. Failures come back as a Reading with no password and an error text.
 */
#include "tools/common/PasswordSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Windows1251.h"

namespace tools {

namespace {

constexpr char kStandardInputName[] = "standard input";

PasswordSource::Reading Failure(std::string error) {
    return {.password = std::nullopt, .error = std::move(error), .warning = {}};
}

std::string CannotRead(const std::string& name, int number) {
    return "cannot read " + name + ": " + std::strerror(number);
}

std::string TooLarge(const std::string& name) {
    return name + " is larger than a password file can be (" +
           std::to_string(PasswordSource::kMostBytes) + " bytes)";
}

// The first line, without its end: a newline and any carriage returns before it.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

PasswordSource::Reading PasswordSource::FromFile(const std::string& path) {
    // Standard input is read as it is and never closed here. A file opened below is closed once it
    // has been read, whatever the outcome.
    if (path == kStandardInput) {
        return FromDescriptor(STDIN_FILENO, kStandardInputName);
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return Failure(CannotRead(path, errno));
    }
    Reading reading = FromDescriptor(descriptor, path);
    ::close(descriptor);
    return reading;
}

PasswordSource::Reading PasswordSource::FromCredential() {
    const char* folder = std::getenv(kCredentialsVariable);
    if (folder == nullptr || *folder == '\0') {
        return {};
    }
    const std::string path = std::string(folder) + "/" + kCredentialName;
    // Only a credential that is plainly absent means no password. Any other failure of access
    // falls through to FromFile, which then reports why it cannot read.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
        return {};
    }
    return FromFile(path);
}

PasswordSource::Reading PasswordSource::FromDescriptor(int descriptor, const std::string& name) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return Failure(CannotRead(name, errno));
    }
    const bool regular = S_ISREG(status.st_mode);
    // A regular file's size is known up front, so a file that is too large is refused before any
    // read.
    if (regular && static_cast<std::size_t>(status.st_size) > kMostBytes) {
        return Failure(TooLarge(name));
    }
    // Whatever is not a regular file is read up to the limit and one byte more.
    std::string text;
    std::array<char, kMostBytes + 1> chunk{};
    // Reads at most kMostBytes + 1 bytes in total. With the 4096 limit, a pipe carrying 5000 bytes
    // stops at 4097 and is refused, while one carrying exactly 4096 reads on to end of input.
    while (text.size() <= kMostBytes) {
        const ssize_t count = ::read(descriptor, chunk.data(), kMostBytes + 1 - text.size());
        // A read interrupted by a signal is retried.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return Failure(CannotRead(name, errno));
        }
        if (count == 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(count));
    }
    if (text.size() > kMostBytes) {
        return Failure(TooLarge(name));
    }
    const std::string line = FirstLine(text);
    // Only the first line is checked for zero bytes, since later lines are never used.
    if (line.find('\0') != std::string::npos) {
        return Failure(name + " holds a zero byte: a password file holds text");
    }
    std::string error;
    std::optional<std::string> password = platform::Windows1251::FromUtf8(line, error);
    if (!password) {
        return Failure("the password in " + name + ": " + error);
    }
    Reading reading{.password = std::move(password), .error = {}, .warning = {}};
    // The warning applies only to regular files, and the password is still returned with it.
    if (regular && (status.st_mode & S_IROTH) != 0) {
        reading.warning = name + " can be read by every user of the machine";
    }
    return reading;
}

}  // namespace tools
