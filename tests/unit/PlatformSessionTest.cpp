#include <unistd.h>

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/DirectoryLock.h"
#include "platform/PrivateDirectory.h"
#include "platform/Windows1251.h"
#include "support/ScratchDirectory.h"

namespace {

using platform::DirectoryLock;
using testing_support::ScratchDirectory;

// Every byte, as Qt's own decoder reads the code page: the programs show one and print the
// other, and they must agree.
TEST(Windows1251Test, AgreesWithQtOnEveryByte) {
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte) {
        bytes.push_back(static_cast<char>(byte));
    }
    QStringDecoder decoder("windows-1251");
    const QString expected = decoder.decode(QByteArray::fromStdString(bytes));
    EXPECT_EQ(platform::Windows1251::ToUtf8(bytes), expected.toStdString());
}

// What the user types goes back to the same bytes; what the code page lacks has no byte.
TEST(Windows1251Test, EveryByteComesBackFromItsCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        const char value = static_cast<char>(byte);
        EXPECT_EQ(platform::Windows1251::FromCodePoint(platform::Windows1251::ToCodePoint(value)),
                  value)
            << byte;
    }
    EXPECT_EQ(platform::Windows1251::FromCodePoint(U'\u2713'), std::nullopt);
    EXPECT_EQ(platform::Windows1251::FromCodePoint(U'\U0001F600'), std::nullopt);
}

// Typed or read text comes back to the bytes it was shown from, every byte of the code page.
TEST(Windows1251Test, Utf8TextComesBackToItsBytes) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes.push_back(static_cast<char>(byte));
    }
    std::string error;
    EXPECT_EQ(platform::Windows1251::FromUtf8(platform::Windows1251::ToUtf8(bytes), error), bytes)
        << error;
    EXPECT_EQ(platform::Windows1251::FromUtf8("", error), "");
}

struct RefusedText {
    const char* name;
    std::string text;
    // The error names the place, never the character.
    std::string error;
};

void PrintTo(const RefusedText& c, std::ostream* out) {
    *out << c.name;
}

class Windows1251RefusalTest : public ::testing::TestWithParam<RefusedText> {};

TEST_P(Windows1251RefusalTest, NamesTheCharacterItCannotWrite) {
    std::string error;
    EXPECT_EQ(platform::Windows1251::FromUtf8(GetParam().text, error), std::nullopt);
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Windows1251RefusalTest,
    ::testing::Values(
        RefusedText{"check_mark", "ok \u2713", "character 4 has no Windows-1251 form"},
        RefusedText{"emoji", "\u043f\U0001F600", "character 2 has no Windows-1251 form"},
        RefusedText{"latin_letter_beyond", "na\u00efve", "character 3 has no Windows-1251 form"},
        RefusedText{"lone_continuation", "a\x80", "character 2 is not UTF-8"},
        RefusedText{"cut_short", "ab\xd0", "character 3 is not UTF-8"},
        RefusedText{"overlong_slash", "\xc0\xaf", "character 1 is not UTF-8"},
        RefusedText{"surrogate", "\xed\xa0\x80", "character 1 is not UTF-8"},
        RefusedText{"beyond_unicode", "\xf4\x90\x80\x80", "character 1 is not UTF-8"},
        RefusedText{"windows_1251_bytes", "\xef\xe0\xf0\xee\xeb\xfc", "character 1 is not UTF-8"}),
    [](const ::testing::TestParamInfo<RefusedText>& info) { return std::string(info.param.name); });

// The lock is per folder: another taking of it, here or in any program, is refused while it is
// held, and names its holder; it is free again once its holder has gone.
TEST(DirectoryLockTest, OneHolderPerFolder) {
    ScratchDirectory directory;
    std::filesystem::create_directory("other");
    {
        const DirectoryLock first("client");
        ASSERT_TRUE(first.held());
        const DirectoryLock second("access-session");
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.holder(), "client (process " + std::to_string(::getpid()) + ")");

        std::filesystem::current_path("other");
        EXPECT_TRUE(DirectoryLock("marvo").held());
        std::filesystem::current_path("..");
    }
    EXPECT_TRUE(DirectoryLock("access-session").held());
}

// Sets an environment variable for a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Somebody else's folder under the name in the temporary directory (here one that anyone may
// enter) does not switch the lock off: the user is told, and the cache folder serves instead.
TEST(DirectoryLockTest, AFolderSomebodyElseMadeIsRefusedLoudly) {
    ScratchDirectory directory;
    const std::filesystem::path scratch = std::filesystem::current_path();
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    const ScopedEnvironment cache("XDG_CACHE_HOME", "");
    const ScopedEnvironment temporary("TMPDIR", scratch / "tmp");
    const ScopedEnvironment home("HOME", scratch / "home");
    std::filesystem::create_directories(scratch / "tmp" /
                                        ("access-client-" + std::to_string(::getuid())));
    std::filesystem::create_directory(scratch / "home");
    std::filesystem::permissions(scratch / "tmp" / ("access-client-" + std::to_string(::getuid())),
                                 std::filesystem::perms::all);

    testing::internal::CaptureStderr();
    {
        const DirectoryLock first("client");
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(DirectoryLock("marvo").held());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is not this user's private folder"), std::string::npos) << said;
    EXPECT_TRUE(
        platform::PrivateDirectory::IsPrivate(scratch / "home" / ".cache" / "access-client-run"));
}

}  // namespace
