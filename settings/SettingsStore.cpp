#include "settings/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>

#include "cipher/SecretMemory.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Trace.h"
#include "settings/HexRoutines.h"
#include "settings/TextRoutines.h"

namespace settings {

namespace {

// The file holds the scrambled password.
constexpr unsigned kNewFileMode = 0600;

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

}  // namespace

int SettingsStore::Load() {
    platform::FileState state = platform::FileState::Missing;
    std::optional<std::string> bytes = platform::RegularFile::ReadWhole(kFileName, state);
    // A file that is there but cannot be read holds the user's settings all the same: saving
    // the defaults over it would lose them.
    unusableFile_ = state == platform::FileState::Unusable;
    if (!bytes) {
        platform::Trace::Line(platform::TraceLayer::Settings,
                              [] { return std::string(kFileName) + " not read: defaults"; });
        return -1;
    }
    // Kept, and read from where it is kept: the stream reads the buffer it is given.
    loadedText_ = std::move(*bytes);
    // An empty buffer cannot be opened as a stream, but it holds no lines either.
    const File file(
        loadedText_.empty() ? nullptr : ::fmemopen(loadedText_.data(), loadedText_.size(), "r"),
        &std::fclose);
    if (!file && !loadedText_.empty()) {
        unusableFile_ = true;
        platform::Trace::Line(platform::TraceLayer::Settings,
                              [] { return std::string(kFileName) + " not read: defaults"; });
        return -1;
    }
    entries_.clear();
    // Names seen so far, so that loading stays linear however long the file is.
    std::unordered_set<std::string> names;
    std::string line;
    while (file && ReadLine(file.get(), line)) {
        const std::optional<std::string> name = ParseLine(line, 0);
        const std::optional<std::string> value = ParseLine(line, 1);
        if (!name || !value) {
            continue;
        }
        // Names are compared as the store holds them, cut to their field.
        const SettingsEntry entry(*name, *value);
        if (names.emplace(entry.Name()).second) {
            entries_.push_back(entry);
        }
    }
    return 0;
}

int SettingsStore::SaveIfChanged() const {
    if (!unusableFile_ && FileText() == loadedText_) {
        platform::Trace::Line(platform::TraceLayer::Settings, [] {
            return std::string(kFileName) + " not saved: it holds these settings already";
        });
        return 0;
    }
    return Save();
}

int SettingsStore::Save() const {
    if (unusableFile_) {
        platform::Trace::Line(platform::TraceLayer::Settings, [] {
            return std::string(kFileName) + " not saved: it could not be read and stays as it is";
        });
        return -1;
    }
    const bool saved = platform::ReplaceFile(kFileName, FileText(), kNewFileMode);
    platform::Trace::Line(platform::TraceLayer::Settings, [&] {
        return std::string(kFileName) + (saved ? " saved, " : " not saved, ") +
               std::to_string(entries_.size()) + " entries";
    });
    return saved ? 0 : -1;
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
                                                       const cipher::DesKey& volumeKey,
                                                       ScrambleBuffer& buffer) {
    SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const std::string_view text = password.substr(0, password.find('\0'));
    buffer.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
    cipher::DesEcbCrypt(buffer, 1, volumeKey, cipher::CipherMode::Encrypt);
    entry->SetValue(HexEncode(std::span(buffer).first<kHexBlockSize>()));
    cipher::SecretMemory::Wipe(buffer);
    return std::string(password);
}

std::optional<std::string> SettingsStore::GetScrambled(std::string_view name,
                                                       const cipher::DesKey& volumeKey,
                                                       ScrambleBuffer& buffer) const {
    const SettingsEntry* entry = Find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    buffer.fill(0);
    HexDecode(entry->Value(), buffer);
    cipher::DesEcbCrypt(buffer, 1, volumeKey, cipher::CipherMode::Decrypt);
    const auto end = std::find(buffer.begin(), buffer.end(), 0);
    std::string password(buffer.begin(), end);
    // The buffer outlives the call; the password in clear must not.
    cipher::SecretMemory::Wipe(buffer);
    return password;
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
