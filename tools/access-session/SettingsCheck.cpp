/*
 * Finds the first reason the settings cannot log in, checking in order: IP present, IP a dotted
 * IPv4 address, port in range, login present, then the password. A credential password only has to
 * be non-empty. A stored one must also decode to no control characters. None means usable.
 */
#include "tools/access-session/SettingsCheck.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

#include "access/JsonObject.h"
#include "tools/common/OptionValues.h"

namespace access_session {

namespace {

constexpr std::int32_t kLowestPort = 1;
constexpr std::int32_t kHighestPort = 65535;
// Bytes from 0x80 up pass, so a password with non-ASCII Windows-1251 letters is accepted.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// What a key holds, quoted so that spaces and control characters show.
std::string Holding(const std::string& key, const std::string& value) {
    return key + " in cln.ini is " + control::JsonObject::Quoted(value);
}

// Nobody types a control character into a password box; a password that decodes to one was
// scrambled for another filesystem's key.
bool DecodedForAnotherFilesystem(const std::string& password) {
    return std::any_of(password.begin(), password.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < kFirstPrintable || byte == kDelete;
    });
}

}  // namespace

std::optional<std::string> SettingsCheck::Problem(const control::SetupValues& values,
                                                  const control::LoginData& login,
                                                  PasswordFrom passwordFrom) {
    in_addr address{};
    if (values.serverIp.empty()) {
        return std::string(
            "IP in cln.ini is empty: the server's dotted IPv4 address is needed "
            "(such as 192.0.2.1)");
    }
    // inet_pton returns 1 only for a valid address; a host name gives 0 and is never resolved.
    if (::inet_pton(AF_INET, values.serverIp.c_str(), &address) != 1) {
        return Holding("IP", values.serverIp) +
               ": not a dotted IPv4 address (such as 192.0.2.1); host names are not looked up";
    }
    const std::optional<std::int32_t> port = tools::ParseInteger<std::int32_t>(values.portText);
    // A text that is no integer gives an empty port; "0" and "70000" fall outside the range.
    if (!port || *port < kLowestPort || *port > kHighestPort) {
        return Holding("Port", values.portText) + ": not a port number from 1 to 65535";
    }
    if (login.login.empty()) {
        return std::string("Login in cln.ini is empty: no login is stored");
    }
    // A credential is not decoded from cln.ini, so the control-character test does not apply to
    // it.
    if (passwordFrom == PasswordFrom::Credential) {
        if (login.password.empty()) {
            return std::string("the credential \"password\" is empty");
        }
        return std::nullopt;
    }
    if (login.password.empty()) {
        return std::string(
            "Pass in cln.ini holds no password: save one with the window's setup "
            "or access-client-setup, or give it as the credential \"password\"");
    }
    if (DecodedForAnotherFilesystem(login.password)) {
        return std::string(
            "Pass in cln.ini does not decode on this filesystem: it was scrambled for another one "
            "(cln.ini copied from elsewhere?); write it again with access-client-setup, or give "
            "the password as the credential \"password\"");
    }
    return std::nullopt;
}

}  // namespace access_session
