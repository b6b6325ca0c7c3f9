/*
 * Checks that SettingsCheck::Problem rejects unusable connection settings with a message that
 * begins by naming the cln.ini key and what it holds, and accepts usable ones. A table of cases
 * runs through a single loop. Each case gives the IP and port text, the login and password, and
 * where the password came from. An empty expected problem means the settings must pass.
 */
#include "tools/access-session/SettingsCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using access_session::SettingsCheck;

// One row of the table. The name labels failures, and problem is matched only as a prefix, so the
// message may go on past the part each case fixes.
struct CheckCase {
    const char* name;
    std::string ip;
    std::string port;
    std::string login;
    std::string password;
    // Where the password came from changes the message: a password from the settings file is
    // reported under the Pass key, one from the credential under the credential's name.
    SettingsCheck::PasswordFrom from;
    // The start of the message; empty for settings that can be used.
    std::string problem;
};

// Each mistake is named by its key and what the key holds, before any datagram is sent.
TEST(SettingsCheckTest, NamesTheKeyAndWhatItHolds) {
    const auto file = SettingsCheck::PasswordFrom::SettingsFile;
    const auto credential = SettingsCheck::PasswordFrom::Credential;
    // The cases cover both ends of the port range (65535 passes, 0 and 65536 fail), port text that
    // is not purely digits (a trailing space, a word, nothing), IPv4 forms other than four dotted
    // parts, and a non-ASCII password that must still count as usable.
    const CheckCase cases[] = {
        {"usable", "192.0.2.1", "5001", "alice", "secret", file, ""},
        {"usable_highest_port", "10.0.0.1", "65535", "alice", "Пароль", file, ""},
        {"empty_ip", "", "5001", "alice", "secret", file, "IP in cln.ini is empty"},
        {"host_name", "localhost", "5001", "alice", "secret", file,
         "IP in cln.ini is \"localhost\": not a dotted IPv4 address"},
        {"short_form", "127.1", "5001", "alice", "secret", file, "IP in cln.ini is \"127.1\""},
        {"ipv6", "::1", "5001", "alice", "secret", file, "IP in cln.ini is \"::1\""},
        {"word_port", "192.0.2.1", "banana", "alice", "secret", file,
         "Port in cln.ini is \"banana\": not a port number from 1 to 65535"},
        {"port_zero", "192.0.2.1", "0", "alice", "secret", file, "Port in cln.ini is \"0\""},
        {"port_too_big", "192.0.2.1", "65536", "alice", "secret", file,
         "Port in cln.ini is \"65536\""},
        {"port_with_space", "192.0.2.1", "5001 ", "alice", "secret", file,
         "Port in cln.ini is \"5001 \""},
        {"empty_port", "192.0.2.1", "", "alice", "secret", file, "Port in cln.ini is \"\""},
        {"no_login", "192.0.2.1", "5001", "", "secret", file, "Login in cln.ini is empty"},
        {"no_password", "192.0.2.1", "5001", "alice", "", file,
         "Pass in cln.ini holds no password"},
        {"scrambled_elsewhere", "192.0.2.1", "5001", "alice", "s\x05\xe1\x7f", file,
         "Pass in cln.ini does not decode on this filesystem"},
        {"credential", "192.0.2.1", "5001", "alice", "secret", credential, ""},
        {"empty_credential", "192.0.2.1", "5001", "alice", "", credential,
         "the credential \"password\" is empty"},
    };
    for (const CheckCase& c : cases) {
        const std::optional<std::string> problem =
            SettingsCheck::Problem({.serverIp = c.ip, .portText = c.port},
                                   {.login = c.login, .password = c.password}, c.from);
        if (c.problem.empty()) {
            // gtest evaluates the streamed message only when the expectation fails, so *problem is
            // dereferenced only when a problem was in fact returned.
            EXPECT_FALSE(problem.has_value()) << c.name << ": " << *problem;
        } else {
            // ASSERT ends the whole test here, before the starts_with call below can dereference
            // an empty optional; later cases in the table are then not run.
            ASSERT_TRUE(problem.has_value()) << c.name;
            EXPECT_TRUE(problem->starts_with(c.problem)) << c.name << ": " << *problem;
        }
    }
}

}  // namespace
