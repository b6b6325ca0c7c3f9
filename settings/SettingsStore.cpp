#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>

#include "settings/HexRoutines.h"
#include "settings/TextRoutines.h"

namespace settings {

namespace {

// The file holds the scrambled password.
constexpr mode_t kNewFileMode = 0600;

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Reads what one fgets with a kReadBufferSize-byte buffer gives on a text-mode stream, where
// CR LF arrives as a single LF. The text ends at its first NUL. False at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    while (line.size() < SettingsStore::kReadBufferSize - 1) {
        int c = std::getc(file);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
    }
    if (line.empty()) {
        return false;
    }
    line.resize(std::min(line.find('\0'), line.size()));
    return true;
}

// The mode the rewritten file gets; none when an existing file may not be written, which
// renaming over it would otherwise get round.
std::optional<mode_t> TargetMode() {
    const int fd = ::open(SettingsStore::kFileName, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::optional(kNewFileMode) : std::nullopt;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known) {
        return std::nullopt;
    }
    return info.st_mode & 07777;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int SettingsStore::Load() {
    const File file(std::fopen(kFileName, "r"), &std::fclose);
    if (!file) {
        return -1;
    }
    entries_.clear();
    std::string line;
    while (ReadLine(file.get(), line)) {
        const std::optional<std::string> name = ParseLine(line, 0);
        const std::optional<std::string> value = ParseLine(line, 1);
        if (!name || !value) {
            continue;
        }
        // Names are compared as the store holds them, cut to their field.
        const SettingsEntry entry(*name, *value);
        if (Find(entry.Name()) == nullptr) {
            entries_.push_back(entry);
        }
    }
    return 0;
}

int SettingsStore::Save() const {
    const std::optional<mode_t> mode = TargetMode();
    if (!mode) {
        return -1;
    }
    std::string tempName = std::string(kFileName) + ".XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const bool written = ::fchmod(fd, *mode) == 0 && WriteAll(fd, FileText()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(tempName.c_str(), kFileName) != 0) {
        ::unlink(tempName.c_str());
        return -1;
    }
    return 0;
}

std::optional<std::string> SettingsStore::Get(std::string_view name) const {
    const SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return std::string(entry->Value());
}

std::string SettingsStore::Add(std::string_view name, std::string_view value) {
    return std::string(entries_.emplace_back(name, value).Value());
}

std::optional<std::string> SettingsStore::Set(std::string_view name, std::string_view value) {
    SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return std::string(entry->SetValue(value));
}

std::optional<std::string> SettingsStore::SetScrambled(std::string_view name,
                                                       std::string_view password,
                                                       const session::DesKey& volumeKey,
                                                       ScrambleBuffer& buffer) {
    SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const std::string_view text = password.substr(0, password.find('\0'));
    buffer.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
    session::DesEcbCrypt(buffer, 1, volumeKey, session::CipherMode::Encrypt);
    entry->SetValue(HexEncode(std::span(buffer).first<kHexBlockSize>()));
    return std::string(password);
}

std::optional<std::string> SettingsStore::GetScrambled(std::string_view name,
                                                       const session::DesKey& volumeKey,
                                                       ScrambleBuffer& buffer) const {
    const SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    buffer.fill(0);
    HexDecode(entry->Value(), buffer);
    session::DesEcbCrypt(buffer, 1, volumeKey, session::CipherMode::Decrypt);
    const auto end = std::find(buffer.begin(), buffer.end(), 0);
    return std::string(buffer.begin(), end);
}

const SettingsEntry* SettingsStore::Find(std::string_view name) const {
    // Newest first, so of two entries added under one name the later is found.
    const auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                    [name](const SettingsEntry& e) { return e.Name() == name; });
    return found == entries_.rend() ? nullptr : &*found;
}

SettingsEntry* SettingsStore::Find(std::string_view name) {
    return const_cast<SettingsEntry*>(std::as_const(*this).Find(name));
}

std::string SettingsStore::FileText() const {
    std::string text;
    for (const SettingsEntry& entry : entries_) {
        text.append(entry.Name()).append(" = ").append(entry.Value()).append("\r\n");
    }
    return text;
}

}  // namespace settings
