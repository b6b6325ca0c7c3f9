/*
 * Tests how PasswordSource reads a password from a file, from standard input and from a credential
 * folder named by an environment variable, with one parameterized test over SourceCase values and
 * two plain credential tests. Read stages each case before calling the source. For standard input
 * it swaps a pipe in for descriptor 0. Otherwise it writes kFileName with the case's mode, and for
 * a credential it names the working directory in the variable, so both reads find the same file.
 * The password optional is compared exactly, while errors and warnings are matched by substring.
 */
#include "tools/common/PasswordSource.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "support/ScratchDirectory.h"

namespace {

using testing_support::ScratchDirectory;
using tools::PasswordSource;

// One name serves as the file path for Place::File and as the file inside the credential folder,
// which is why credential_too_large expects "/password" in its error.
constexpr char kFileName[] = "password";

// Where the test puts the text, and how the source is asked for it.
enum class Place { File, StandardInput, Credential };

struct SourceCase {
    const char* name;
    Place place;
    // None: no file at all.
    std::optional<std::string> text{};
    // Applied only when text is set; with the owner-only default no warning is expected, and
    // file_everyone_reads is the one case that widens it.
    std::filesystem::perms mode = std::filesystem::perms::owner_read;
    // None: no password; with error empty, none was given.
    std::optional<std::string> password{};
    // Words the error or the warning holds; empty: there is none.
    std::string error{};
    std::string warning{};
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

// Standard input replaced by a pipe that holds the text, for the object's life.
class StandardInputFrom {
public:
    // The original descriptor 0 is duplicated before dup2 replaces it, so the destructor can put
    // it back.
    explicit StandardInputFrom(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        // Within the pipe's buffer: the write does not wait for a reader.
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(ends[1]);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
    }
    // Restores the saved descriptor over the pipe and releases the duplicate, so later tests read
    // the real standard input again.
    ~StandardInputFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor twice.
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int saved_;
};

class PasswordSourceTest : public ::testing::TestWithParam<SourceCase> {
protected:
    PasswordSource::Reading Read() {
        const SourceCase& c = GetParam();
        if (c.place == Place::StandardInput) {
            // The pipe lives only in this branch: standard input is restored as soon as FromFile
            // returns. A case without text reads as empty input.
            const StandardInputFrom input(c.text.value_or(""));
            return PasswordSource::FromFile(PasswordSource::kStandardInput);
        }
        // Without text no file is written, which is how missing_file and no_credential get a path
        // that does not exist.
        if (c.text) {
            ScratchDirectory::Write(kFileName, *c.text);
            std::filesystem::permissions(kFileName, c.mode);
        }
        if (c.place == Place::File) {
            return PasswordSource::FromFile(kFileName);
        }
        ::setenv(PasswordSource::kCredentialsVariable, std::filesystem::current_path().c_str(), 1);
        // The variable is removed straight after the read so it does not carry into the next case.
        PasswordSource::Reading reading = PasswordSource::FromCredential();
        ::unsetenv(PasswordSource::kCredentialsVariable);
        return reading;
    }

    // A fresh scratch directory for each case, so a file written by one case is never seen by
    // another.
    ScratchDirectory scratch_;
};

TEST_P(PasswordSourceTest, GivesTheFirstLineInWindows1251OrSaysWhyNot) {
    const SourceCase& c = GetParam();
    const PasswordSource::Reading reading = Read();
    // Comparing the optionals tells no password (nullopt) apart from an empty one ("" from
    // empty_file or empty_line).
    EXPECT_EQ(reading.password, c.password);
    if (c.error.empty()) {
        EXPECT_EQ(reading.error, "");
    } else {
        // The actual text is streamed so a mismatch shows the whole error.
        EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    }
    if (c.warning.empty()) {
        EXPECT_EQ(reading.warning, "");
    } else {
        EXPECT_NE(reading.warning.find(c.warning), std::string::npos) << reading.warning;
    }
}

// kMostBytes bytes with no line end is accepted as it stands, while the too_large cases add one
// "\n", so kMostBytes + 1 bytes is refused: the limit counts the line end too.
const std::string kLargest(PasswordSource::kMostBytes, 'x');
constexpr auto kEveryoneReads = std::filesystem::perms::owner_read |
                                std::filesystem::perms::group_read |
                                std::filesystem::perms::others_read;

// "пароль" as typed, and in Windows-1251.
constexpr char kCyrillic[] = "пароль";
constexpr char kCyrillicBytes[] = "\xef\xe0\xf0\xee\xeb\xfc";

// Error and warning stay empty, so the test expects neither.
SourceCase Gives(const char* name, Place place, const std::string& text,
                 const std::string& password) {
    return {.name = name, .place = place, .text = text, .password = password};
}

// The password stays nullopt, so a refusal must give no password at all.
SourceCase Refuses(const char* name, Place place, std::optional<std::string> text,
                   const std::string& error) {
    return {.name = name, .place = place, .text = std::move(text), .error = error};
}

// Case names become test names through the lambda below, so each must be unique and usable as a
// gtest name. In character_without_windows_1251_form the check mark is counted as character 5, by
// characters and not by its UTF-8 bytes. In no_credential, with no text and nothing expected, a
// missing credential file is neither a password nor an error, unlike missing_file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordSourceTest,
    ::testing::Values(
        Gives("file", Place::File, "secret\n", "secret"),
        Gives("file_of_lines_ending_in_crlf", Place::File, "secret\r\nsecond\r\n", "secret"),
        Gives("file_without_a_line_end", Place::File, "se cret", "se cret"),
        Gives("empty_file", Place::File, "", ""),
        Gives("empty_line", Place::File, "\nsecret\n", ""),
        Gives("cyrillic", Place::File, std::string(kCyrillic) + "\n", kCyrillicBytes),
        Gives("largest", Place::File, kLargest, kLargest),
        Refuses("too_large", Place::File, kLargest + "\n", "larger than a password file"),
        Refuses("missing_file", Place::File, std::nullopt, "cannot read password: No such file"),
        Refuses("character_without_windows_1251_form", Place::File, "pass\u2713\n",
                "character 5 has no Windows-1251 form"),
        Refuses("zero_byte", Place::File, std::string("se\0cret\n", 8), "zero byte"),
        SourceCase{.name = "file_everyone_reads",
                   .place = Place::File,
                   .text = "secret\n",
                   .mode = kEveryoneReads,
                   .password = "secret",
                   .warning = "can be read by every user"},
        Gives("standard_input", Place::StandardInput, "secret\nmore\n", "secret"),
        Gives("empty_standard_input", Place::StandardInput, "", ""),
        Refuses("too_large_standard_input", Place::StandardInput, kLargest + "\n",
                "standard input is larger than a password file"),
        Gives("credential", Place::Credential, kCyrillic, kCyrillicBytes),
        SourceCase{.name = "no_credential", .place = Place::Credential},
        Refuses("credential_too_large", Place::Credential, kLargest + "\n",
                "/password is larger than a password file")),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// No folder named: no credential, and nothing to say about it.
TEST(PasswordCredentialTest, WithoutTheVariableThereIsNone) {
    ::unsetenv(PasswordSource::kCredentialsVariable);
    // The variable was removed just before, so the source has no folder to look in.
    const PasswordSource::Reading reading = PasswordSource::FromCredential();
    EXPECT_EQ(reading.password, std::nullopt);
    EXPECT_EQ(reading.error, "");
}

// A credential that is there but cannot be read is an error, not a missing credential.
TEST(PasswordCredentialTest, OneThatCannotBeReadIsAnError) {
    const ScratchDirectory scratch;
    // A directory with the credential's file name: the path exists but cannot be read as a file.
    std::filesystem::create_directory(kFileName);
    ::setenv(PasswordSource::kCredentialsVariable, std::filesystem::current_path().c_str(), 1);
    const PasswordSource::Reading reading = PasswordSource::FromCredential();
    ::unsetenv(PasswordSource::kCredentialsVariable);
    EXPECT_EQ(reading.password, std::nullopt);
    // Unlike an absent credential, this must report "cannot read" and still give no password.
    EXPECT_NE(reading.error.find("cannot read"), std::string::npos) << reading.error;
}

}  // namespace
