#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "access/JsonObject.h"
#include "access/StatusJson.h"
#include "support/ScopedTimeZone.h"
#include "support/ScratchDirectory.h"
#include "tools/access-session/StatusCommand.h"
#include "tools/access-session/StatusDocument.h"
#include "tools/common/TextOut.h"

namespace {

using access_session::StatusDocument;
using control::JsonObject;
using control::SessionStatus;
using control::StatusJson;

// Whatever bytes a server or a file put in a text, a reader's parser takes the JSON and finds
// the text again, with what is not UTF-8 replaced.
TEST(JsonObjectTest, AnyBytesMakeValidJson) {
    struct Case {
        std::string bytes;
        std::string read;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"quote \" and \\ backslash", "quote \" and \\ backslash"},
        {"line\nend\r\ttab\x01\x7f", "line\nend\r\ttab\x01\x7f"},
        {"Привет", "Привет"},
        {"\xcf\xf0\xe8", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // Windows-1251, not UTF-8
        {"cut \xd0", "cut \xEF\xBF\xBD"},
        {"overlong \xc0\xaf", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xed\xa0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul \0 inside", 12), std::string("nul \0 inside", 12)},
    };
    for (const Case& c : cases) {
        const std::string json = JsonObject().Text("text", c.bytes).Closed();
        const nlohmann::json parsed = nlohmann::json::parse(json);
        EXPECT_EQ(parsed["text"], c.read) << json;
        // The status reader finds the same text.
        const auto document = StatusDocument::Parse(json);
        ASSERT_TRUE(document.has_value()) << json;
        EXPECT_EQ(document->Text("text"), c.read) << json;
    }
}

// ISO 8601 with the offset of the zone in force, in its extended form.
TEST(StatusJsonTest, TimesCarryTheirOffset) {
    struct Case {
        const char* zone;
        const char* time;
    };
    // 2026-12-13 21:05:09 UTC.
    constexpr std::int64_t kMoment = 1797195909;
    const Case cases[] = {{"UTC0", "2026-12-13T21:05:09+00:00"},
                          {"MSK-3", "2026-12-14T00:05:09+03:00"},
                          {"NST3:30", "2026-12-13T17:35:09-03:30"}};
    const testing_support::ScopedTimeZone zone(cases[0].zone);
    for (const Case& c : cases) {
        testing_support::ScopedTimeZone::Set(c.zone);
        EXPECT_EQ(StatusJson::Time(kMoment), c.time) << c.zone;
    }
}

// The document a program publishes, as any JSON parser and the status reader read it.
TEST(StatusJsonTest, TheDocumentReadsBackWhole) {
    SessionStatus status;
    status.state = "access-granted";
    status.direction = "city";
    status.statisticsRead = true;
    status.balanceThousandths = -500;
    status.quotaBytes = 5368709120;
    status.traffic = {{.id = 18446744073709551615ULL, .name = "Local", .bytes = 0},
                      {.id = 2, .name = "Мир \"x\"", .bytes = 1572864}};
    status.lastMessage = SessionStatus::Message{.time = 0, .text = "line one\r\nline two"};
    status.lastError = SessionStatus::Error{.time = 0, .code = "lost", .text = "gone"};
    const std::string text = StatusJson::Document(status, "client", 42, 0);

    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["version"], StatusJson::kVersion);
    EXPECT_EQ(json["balance"]["thousandths"], -500);
    EXPECT_EQ(json["balance"]["shown"], "-0.500");
    EXPECT_EQ(json["quota"]["bytes"], 5368709120);
    EXPECT_EQ(json["traffic"][0]["id"], 18446744073709551615ULL);
    EXPECT_EQ(json["traffic"][0]["bytes"], 0);
    EXPECT_EQ(json["traffic"][1]["class"], "Мир \"x\"");
    EXPECT_EQ(json["last_message"]["text"], "line one\r\nline two");
    EXPECT_EQ(json["last_error"]["code"], "lost");

    const auto document = StatusDocument::Parse(text);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->Number("version"), StatusJson::kVersion);
    EXPECT_EQ(document->Number("pid"), 42);
    EXPECT_EQ(document->Text("state"), "access-granted");
    EXPECT_EQ(document->Text("summary"),
              "access granted (city), balance -0.500, quota 5120.00 (M)");
}

// What is not one JSON object is no document: a reader says so instead of guessing.
TEST(StatusDocumentTest, RefusesWhatIsNotOneObject) {
    for (const char* text :
         {"", "[]", "{", "{\"a\":}", "{\"a\":\"b\"", "{\"a\" \"b\"}", "{\"a\":\"\\u12\"}",
          "{\"a\":{\"b\":[1,2}", "{} {}", "{\"a\":1,}", "\"state\""}) {
        EXPECT_FALSE(StatusDocument::Parse(text).has_value()) << text;
    }
    const auto empty = StatusDocument::Parse(" {} \n");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->Text("state"), "");
    EXPECT_FALSE(empty->Number("pid").has_value());
}

// What lies at the document's place is only the user's own programs' work, but may be anything
// a crash, another version or a mistake left: each is told for what it is, without a hang.
TEST(StatusCommandTest, TellsWhatLiesAtThePlaceForWhatItIs) {
    const testing_support::ScratchDirectory directory;
    const std::string place = "status";
    // A process that has ended: a holder killed outright.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const auto document = [](pid_t pid, const char* state) {
        SessionStatus status;
        status.state = state;
        return StatusJson::Document(status, "client", pid, 0);
    };
    const struct {
        const char* name;
        // None: nothing there; "fifo" and "directory" make one.
        std::optional<std::string> content;
        int status;
        std::string said;
    } cases[] = {
        {"nothing", std::nullopt, 3, "no session\n"},
        {"granted", document(::getpid(), "access-granted"), 0, "access granted\n"},
        {"logging_in", document(::getpid(), "logging-in"), 4, "logging in\n"},
        {"holder_ended", document(ended, "access-granted"), 3, "no session\n"},
        {"no_pid", "{\"version\":1,\"state\":\"access-granted\"}", 3, "no session\n"},
        {"garbage", std::string("\0\xff{\"", 4), 1, "not a document"},
        {"cut_short", document(::getpid(), "access-granted").substr(0, 40), 1, "not a document"},
        {"other_version", "{\"version\":2,\"pid\":1,\"state\":\"access-granted\"}", 1,
         "not a document"},
        {"oversized", "{\"version\":1,\"x\":\"" + std::string(2 << 20, 'x') + "\"}", 1,
         "not a document"},
        {"fifo", "fifo", 1, "cannot be read"},
        {"directory", "directory", 1, "cannot be read"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(place);
        if (c.content == "fifo") {
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
        } else if (c.content == "directory") {
            std::filesystem::create_directory(place);
        } else if (c.content) {
            testing_support::ScratchDirectory::Write(place, *c.content);
        }
        tools::TextOut out;
        tools::TextOut errors;
        access_session::StatusCommand command(out, errors, false, place);
        EXPECT_EQ(command.Print(), c.status) << c.name;
        EXPECT_NE((out.text() + errors.text()).find(c.said), std::string::npos)
            << c.name << ": " << out.text() << errors.text();
    }
}

}  // namespace
