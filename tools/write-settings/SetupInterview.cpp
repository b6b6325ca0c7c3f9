/*
 * Fills the options the command line left empty by asking on the terminal, and each question
 * offers the folder's stored value as the Enter default. Complete asks in order for the server,
 * the login, the password, the connection at start and keeping the connection. Each answer goes
 * through AskUntilUsable with one of the SettingsAnswers checks. Complete returns false at the
 * first question whose input ends. The constructor learns once whether a password is stored, so
 * that an empty password answer can keep it.
 */
#include "tools/write-settings/SetupInterview.h"

#include <utility>

#include "access/Directions.h"
#include "platform/Windows1251.h"
#include "settings/SettingsValues.h"
#include "settings/TextRoutines.h"
#include "tools/write-settings/SettingsAnswers.h"
#include "tools/write-settings/TerminalPrompt.h"

namespace write_settings {

namespace {

using Keys = settings::SettingsValues;

constexpr char kYes[] = "y";
constexpr char kNo[] = "n";

// The answer that passes check, asked for until one does; an empty answer takes the fallback
// where there is one. None when the input ends first.
template <typename Check>
auto AskUntilUsable(const std::string& question, const std::optional<std::string>& fallback,
                    Check check) {
    // A fallback shows in brackets, as in Port [8080]: .
    const std::string shown = question + (fallback ? " [" + *fallback + "]: " : ": ");
    while (true) {
        const auto answer = TerminalPrompt::Ask(shown);
        std::string why;
        // An empty optional of the check's own type, returned as it is when the input ends.
        decltype(check(std::string(), why)) value;
        if (!answer) {
            return value;
        }
        // An empty answer becomes the fallback, which is checked like a typed one; with no
        // fallback, the empty text goes to check unchanged.
        value = check(answer->empty() && fallback ? *fallback : *answer, why);
        if (value) {
            return value;
        }
        TerminalPrompt::Tell(why);
    }
}

// The interview refuses an empty login before its characters are checked.
std::optional<std::string> NonEmptyLogin(const std::string& text, std::string& why) {
    if (text.empty()) {
        why = "a login is needed";
        return std::nullopt;
    }
    return SettingsAnswers::Login(text, why);
}

}  // namespace

SetupInterview::SetupInterview(const settings::SettingsStore& current, std::uint32_t volumeSerial)
    : current_(current) {
    settings::ScrambleBuffer buffer{};
    // A password counts as stored when the scrambled key, read with this volume's key, gives
    // non-empty text.
    passwordStored_ =
        !current_.GetScrambled(Keys::kPassKey, Keys::VolumeKeyFor(volumeSerial), buffer)
             .value_or("")
             .empty();
    // The bytes read are cleared before the buffer goes out of scope.
    buffer.fill(0);
}

bool SetupInterview::Complete(WriteSettingsOptions& options,
                              std::optional<std::string>& password) const {
    if (!options.server) {
        const auto ip =
            AskUntilUsable("Server address", Current(Keys::kIpKey), SettingsAnswers::Address);
        // The port is asked for only once an address is in, and the server is set only when both
        // are.
        const auto port =
            ip ? AskUntilUsable("Port", Current(Keys::kPortKey), SettingsAnswers::Port)
               : std::nullopt;
        if (!port) {
            return false;
        }
        options.server = WriteSettingsOptions::Server{*ip, *port};
    }
    if (!options.login) {
        const auto stored = Current(Keys::kLoginKey);
        // The stored login is in Windows-1251; it is offered in UTF-8 because NonEmptyLogin
        // converts the answer back.
        options.login = AskUntilUsable(
            "Login", stored ? std::optional(platform::Windows1251::ToUtf8(*stored)) : std::nullopt,
            NonEmptyLogin);
        if (!options.login) {
            return false;
        }
    }
    // A password that came from a file or a credential is not asked for again.
    if (!password && !AskPassword(password)) {
        return false;
    }
    const bool hasDirections = options.edition.hasDirections;
    if (!options.startConnection && hasDirections) {
        options.startConnection =
            AskUntilUsable("Connection at start: local, city, world or none",
                           CurrentStart(hasDirections), SettingsAnswers::Direction);
    } else if (!options.startConnection) {
        const auto on = AskUntilUsable("Connect at start (y/n)", CurrentStart(hasDirections),
                                       SettingsAnswers::YesOrNo);
        options.startConnection =
            on ? std::optional(WriteSettingsOptions::StartConnection{.on = *on}) : std::nullopt;
    }
    if (!options.startConnection) {
        return false;
    }
    if (!options.keepConn) {
        const auto stored = Current(Keys::kKeepConnKey);
        const auto keep = AskUntilUsable(
            "Keep the connection, restarting a lost one (y/n)",
            stored ? std::optional<std::string>(settings::ToInteger(*stored) != 0 ? kYes : kNo)
                   : std::nullopt,
            SettingsAnswers::YesOrNo);
        if (!keep) {
            return false;
        }
        options.keepConn = *keep;
    }
    return true;
}

std::optional<std::string> SetupInterview::Current(std::string_view key) const {
    auto value = current_.Get(key);
    // An empty stored value counts as none, so no empty brackets are offered.
    return value && !value->empty() ? std::move(value) : std::nullopt;
}

std::optional<std::string> SetupInterview::CurrentStart(bool hasDirections) const {
    const auto on = Current(Keys::kAutoConnectKey);
    if (!on) {
        return std::nullopt;
    }
    if (!hasDirections) {
        return settings::ToInteger(*on) != 0 ? kYes : kNo;
    }
    if (settings::ToInteger(*on) == 0) {
        return std::string(SettingsAnswers::kNoDirection);
    }
    // A missing kAutoConnectResKey value reads as empty text for ToInteger; an index that maps to
    // Unchosen gives no fallback.
    const auto direction = control::Directions::FromSettingsIndex(
        settings::ToInteger(Current(Keys::kAutoConnectResKey).value_or("")));
    if (direction == control::Direction::Unchosen) {
        return std::nullopt;
    }
    return std::string(control::Directions::Of(direction).name);
}

bool SetupInterview::AskPassword(std::optional<std::string>& password) const {
    const std::string question =
        passwordStored_ ? "Password (Enter keeps the stored one): " : "Password: ";
    while (true) {
        const auto typed = TerminalPrompt::AskHidden(question);
        if (!typed) {
            return false;
        }
        // Enter alone, with a password stored, leaves password as none, which ApplyTo takes as
        // keeping the stored one.
        if (typed->empty() && passwordStored_) {
            return true;
        }
        std::string error;
        password = platform::Windows1251::FromUtf8(*typed, error);
        if (password && !password->empty()) {
            return true;
        }
        // An empty converted password and a failed conversion get different reasons; either way
        // password is reset before the question is asked again.
        TerminalPrompt::Tell(password ? "a password is needed" : "the password: " + error);
        password.reset();
    }
}

}  // namespace write_settings
