/*
 * Tests the statistics path of a session. DecodeStatistics turns a decrypted payload into a
 * Statistics value. SessionClient::ApplyStatistics then folds that value into the client's
 * balance, quota and traffic records, and into a step report. Vector cases from stats.json first
 * decrypt each datagram through a PacketCodec keyed from the password and session key. They then
 * decode and apply step by step on one client, so state carries from step to step. A Payload
 * builder makes hand-made payloads, including items whose length byte lies. These check that
 * decoding stays inside the payload, that new classes stop at kMaxRecords, and what the decoder
 * reports before the client applies it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/DecodeStatistics.h"
#include "session/PacketCodec.h"
#include "session/SessionClient.h"
#include "support/TestData.h"

namespace {

using session::SessionClient;
using testing_support::FromHex;
using testing_support::ToHex;

using Bytes = std::vector<std::uint8_t>;

std::int64_t FixedClock() {
    // The client is given a clock that always reads 0, so nothing it records depends on when the
    // test runs.
    return 0;
}

// A record as a reader sees it: the whole name field and the text NameText() bounds it to.
struct RecordView {
    std::uint64_t classId = 0;
    Bytes nameField;
    std::string nameText;
    std::int64_t bytes = 0;

    // The defaulted comparison includes the whole name field, so a stray byte after the name's
    // terminator makes records differ.
    bool operator==(const RecordView&) const = default;
    friend void PrintTo(const RecordView& r, std::ostream* os) {
        *os << "{" << r.classId << ", " << ToHex(r.nameField) << ", " << r.bytes << "}";
    }
};

RecordView RecordFromField(std::uint64_t classId, Bytes field, std::int64_t bytes) {
    // The text ends at the first zero byte, or at the end of the field when it has none.
    const std::string text(field.begin(), std::find(field.begin(), field.end(), 0));
    return {classId, std::move(field), text, bytes};
}

RecordView Record(std::uint64_t classId, std::string_view name, std::int64_t bytes) {
    // Zero-padded to kNameSize. The name must fit in the field; a name of exactly kNameSize
    // characters leaves no zero byte, and its nameText is the whole name.
    Bytes field(session::TrafficRecord::kNameSize, 0);
    std::copy(name.begin(), name.end(), field.begin());
    return {classId, field, std::string(name), bytes};
}

std::vector<RecordView> RecordsOf(const SessionClient& client) {
    std::vector<RecordView> views;
    for (const session::TrafficRecord& record : client.records()) {
        // NameText() is what a reader uses, so the test checks that it stays inside the name
        // field.
        views.push_back({record.classId, Bytes(record.name.begin(), record.name.end()),
                         std::string(record.NameText()), record.bytes});
    }
    return views;
}

// The client's fields after a decode; the message fields are checked only when given.
struct Expected {
    std::int32_t balance = 0;
    std::int64_t quota = 0;
    std::vector<RecordView> records;
    // 0 or 1 as the JSON gives them; compared with the report's booleans as "not zero".
    std::uint8_t statsChanged = 0;
    std::uint8_t messageArrived = 0;
    std::optional<std::int32_t> messageTime;
    std::optional<Bytes> messageText;
};

// The figures after a decode and the news in its report: a message is in the report only
// when one arrived.
void ExpectState(const SessionClient& client, const session::StepReport& report,
                 const Expected& expected) {
    EXPECT_EQ(client.balance(), expected.balance);
    EXPECT_EQ(client.quota(), expected.quota);
    EXPECT_EQ(RecordsOf(client), expected.records);
    EXPECT_EQ(report.statisticsChanged, expected.statsChanged != 0);
    // ASSERT stops here when presence differs, so the message is dereferenced below only when it
    // exists.
    ASSERT_EQ(report.message.has_value(), expected.messageArrived != 0);
    if (report.message && expected.messageTime) {
        EXPECT_EQ(report.message->time, *expected.messageTime);
    }
    if (report.message && expected.messageText) {
        EXPECT_EQ(ToHex(Bytes(report.message->text.begin(), report.message->text.end())),
                  ToHex(*expected.messageText));
    }
}

// Applies one payload as a step would, and returns the step's report.
session::StepReport Apply(SessionClient& client, const Bytes& payload) {
    // A fresh report for each payload, so only the client's own state carries over from one Apply
    // to the next.
    session::StepReport report;
    client.ApplyStatistics(session::DecodeStatistics(payload), report);
    return report;
}

struct StatsStep {
    // The datagram as received; payload is the plain text the codec must extract from it.
    Bytes datagram;
    Bytes payload;
    Expected expected;
};

struct StatsCase {
    std::string name;
    std::string password;
    cipher::DesKey sessionKey{};
    std::vector<StatsStep> steps;

    friend void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }
};

Expected ExpectedFromJson(const nlohmann::json& json) {
    Expected expected;
    expected.balance = json.at("balance").get<std::int32_t>();
    expected.quota = json.at("quota").get<std::int64_t>();
    for (const auto& record : json.at("records")) {
        expected.records.push_back(RecordFromField(record.at("class_id").get<std::uint64_t>(),
                                                   FromHex(record.at("name").get<std::string>()),
                                                   record.at("bytes").get<std::int64_t>()));
    }
    expected.statsChanged = json.at("stats_changed").get<std::uint8_t>();
    expected.messageArrived = json.at("message_arrived").get<std::uint8_t>();
    // A null message time or text leaves the field unset, and ExpectState then does not compare
    // it.
    if (!json.at("message_time").is_null()) {
        expected.messageTime = json.at("message_time").get<std::int32_t>();
    }
    if (!json.at("message_text").is_null()) {
        expected.messageText = FromHex(json.at("message_text").get<std::string>());
    }
    return expected;
}

std::vector<StatsCase> LoadStatsCases() {
    std::vector<StatsCase> cases;
    for (const auto& json : testing_support::LoadVectors("stats.json")) {
        StatsCase c;
        c.name = json.at("name").get<std::string>();
        c.password = json.at("password").get<std::string>();
        const Bytes key = FromHex(json.at("session_key").get<std::string>());
        // A shorter key leaves the rest of the DesKey zero, and a longer one is cut to the
        // DesKey's size.
        std::copy_n(key.begin(), std::min(key.size(), c.sessionKey.size()), c.sessionKey.begin());
        for (const auto& step : json.at("steps")) {
            c.steps.push_back({FromHex(step.at("datagram").get<std::string>()),
                               FromHex(step.at("payload").get<std::string>()),
                               ExpectedFromJson(step.at("expect"))});
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

class StatsVectorTest : public testing::TestWithParam<StatsCase> {};

TEST_P(StatsVectorTest, EveryStepDecryptsAndDecodes) {
    // One codec per case: every step of the case decrypts with the same keys.
    const session::PacketCodec codec(session::MakePasswordKey(GetParam().password),
                                     GetParam().sessionKey);
    // One client for all steps, so each step's expected figures include what the earlier steps
    // applied.
    SessionClient client(FixedClock);
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const StatsStep& step = GetParam().steps[i];
        const Bytes payload = codec.StatsPayload(step.datagram);
        // Compared as hex, so a mismatch prints readable bytes.
        EXPECT_EQ(ToHex(payload), ToHex(step.payload));
        const session::StepReport report = Apply(client, payload);
        ExpectState(client, report, step.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, StatsVectorTest, testing::ValuesIn(LoadStatsCases()),
                         [](const testing::TestParamInfo<StatsCase>& info) {
                             return testing_support::ParamName(info.param.name);
                         });

// Builds payload items with any length byte, so items can lie about their size.
class Payload {
public:
    Payload& Byte(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    Payload& Balance(std::int32_t value) {
        return Byte(1).Byte(4).Le(static_cast<std::uint32_t>(value), 4);
    }
    Payload& Counter(std::uint64_t classId, std::int64_t value, std::uint8_t length = 16) {
        return Byte(2).Byte(length).Le(classId, 8).Le(static_cast<std::uint64_t>(value), 8);
    }
    Payload& ClassName(std::uint64_t classId, std::string_view name) {
        return Byte(3).Byte(24).Le(classId, 8).Text(name, session::TrafficRecord::kNameSize);
    }
    Payload& Message(std::int32_t time, const Bytes& text, std::uint8_t length = 252) {
        Byte(4).Byte(length).Le(static_cast<std::uint32_t>(time), 4);
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Payload& End() { return Byte(0); }
    // Cuts the bytes built so far to a given size, leaving the last item incomplete.
    Payload& Truncate(std::size_t size) {
        bytes_.resize(size);
        return *this;
    }
    Bytes Build() const { return bytes_; }

private:
    // Little-endian: the value 0x0102 with size 2 gives 02 01. Bytes above size are dropped.
    Payload& Le(std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    // Cuts the text to fieldSize, or pads it with zero bytes up to fieldSize.
    Payload& Text(std::string_view text, std::size_t fieldSize) {
        Bytes field(fieldSize, 0);
        std::copy_n(text.begin(), std::min(text.size(), fieldSize), field.begin());
        bytes_.insert(bytes_.end(), field.begin(), field.end());
        return *this;
    }

    Bytes bytes_;
};

// A 248-byte message text that starts with the given bytes.
Bytes MessageText(const Bytes& start) {
    // The start must fit within kMessageTextSize bytes; the rest stays zero.
    Bytes text(session::StatisticsItem::kMessageTextSize, 0);
    std::copy(start.begin(), start.end(), text.begin());
    return text;
}

// What a fresh client holds when nothing is decoded.
Expected Untouched() {
    Expected expected;
    // A fresh client's message fields, which ExpectState compares only when a case says a message
    // arrived.
    expected.messageTime = 0;
    expected.messageText = Bytes(session::StatisticsItem::kMessageTextSize, 0);
    return expected;
}

struct HostileCase {
    std::string name;
    Bytes payload;
    Expected expected;

    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    // Each case starts from Untouched, and adjust sets only what the payload should change.
    const auto add = [&](std::string name, Bytes payload, const auto& adjust) {
        Expected expected = Untouched();
        adjust(expected);
        cases.push_back({std::move(name), std::move(payload), std::move(expected)});
    };

    add("empty payload", {}, [](Expected&) {});
    // 6 balance bytes, then 14 of the counter's 18: the balance is applied, and the incomplete
    // counter adds no record.
    add("counter item cut short", Payload().Balance(-5).Counter(7, 5000).Truncate(6 + 14).Build(),
        [](Expected& e) { e.balance = -5; });
    // The full 18-byte counter plus 20 of the 26 name bytes: the record is made, but the
    // incomplete name is not applied.
    add("class name item cut short",
        Payload().Counter(7, 10).ClassName(7, "Local").Truncate(18 + 20).Build(), [](Expected& e) {
            e.records = {Record(7, "", 10)};
            e.statsChanged = 1;
        });
    // The counter is read at its fixed offsets; the next item starts two bytes on, inside its
    // class id: type 7 with length 0, then the low zero byte of the id ends the payload.
    add("zero length byte", Payload().Counter(7, 5000, 0).End().Build(), [](Expected& e) {
        // The counter's values are still taken, as 5000 for class 7.
        e.records = {Record(7, "", 5000)};
        e.statsChanged = 1;
    });

    Payload full;
    for (int i = 0; i < 112; ++i) {
        // 112 counters of 18 bytes each make 2016 bytes with no end item. Classes cycle 1 to 4,
        // and each class keeps its last value, from i = 108 to 111.
        full.Counter(static_cast<std::uint64_t>(i % 4 + 1), i);
    }
    add("full size payload of counters without end item", full.Build(), [](Expected& e) {
        e.records = {Record(1, "", 108), Record(2, "", 109), Record(3, "", 110),
                     Record(4, "", 111)};
        e.statsChanged = 1;
    });

    // A type byte at the very end, with no length after it, adds nothing; the balance before it
    // stays.
    add("type byte without length byte", Payload().Balance(12345).Byte(2).Build(),
        [](Expected& e) { e.balance = 12345; });
    // After the first balance, type 9 claims 200 bytes and skips past the end, so the second
    // balance is never read and the balance stays 1.
    add("length byte jumping past the end",
        Payload().Balance(1).Byte(9).Byte(200).Balance(2).Build(),
        [](Expected& e) { e.balance = 1; });

    // The short length byte puts the next item inside the text: a balance item, then the end.
    const Bytes textWithItems = MessageText({1, 4, 0x09, 0x03, 0, 0, 0, 'H', 'i'});
    add("message item with a short length byte", Payload().Message(1000, textWithItems, 4).Build(),
        [&](Expected& e) {
            // 0x09 + 0x03 * 256 = 777: the balance hidden in the message text, which is read
            // because the length byte 4 covers only the time.
            e.balance = 777;
            e.messageArrived = 1;
            e.messageTime = 1000;
            e.messageText = textWithItems;
        });
    // 6 balance bytes plus 100 of the message's 254: the balance is applied, and no message
    // arrives.
    add("message item cut short",
        Payload().Balance(5).Message(1000, MessageText({'c', 'u', 't'})).Truncate(6 + 100).Build(),
        [](Expected& e) { e.balance = 5; });

    // The record's bytes follow its name in memory; a reader must still stop at 16.
    add("class name of 16 characters",
        Payload().ClassName(11, "ABCDEFGHIJKLMNOP").Counter(11, 0x2A2A2A).End().Build(),
        [](Expected& e) {
            // With no terminator, the 16 characters must still come back alone, without the
            // counter bytes stored after them.
            e.records = {Record(11, "ABCDEFGHIJKLMNOP", 0x2A2A2A)};
            e.statsChanged = 1;
        });

    Payload many;
    std::vector<RecordView> manyRecords;
    for (int i = 0; i < 100; ++i) {
        // A permutation of 1..101, so order of appearance differs from order of id.
        const auto classId = static_cast<std::uint64_t>(i * 37 % 101 + 1);
        many.Counter(classId, i * 1000);
        manyRecords.push_back(Record(classId, "", i * 1000));
    }
    add("many distinct classes", many.End().Build(), [&](Expected& e) {
        e.records = manyRecords;
        e.statsChanged = 1;
    });
    return cases;
}

class HostilePayloadTest : public testing::TestWithParam<HostileCase> {};

TEST(StatisticsLimitTest, NewClassesBeyondTheLimitAreIgnored) {
    SessionClient client(FixedClock);
    // Counters and names of ever new classes, reply after reply.
    std::uint64_t classId = 1;
    // 40 replies of 10 new classes each, every class with a counter of 1 and a 16-character name.
    for (int reply = 0; reply < 40; ++reply) {
        Bytes payload;
        for (int item = 0; item < 10; ++item, ++classId) {
            Bytes counter = {2, 16};
            Bytes name = {3, 24};
            for (int shift = 0; shift < 64; shift += 8) {
                counter.push_back(static_cast<std::uint8_t>(classId >> shift));
                name.push_back(static_cast<std::uint8_t>(classId >> shift));
            }
            counter.insert(counter.end(), {1, 0, 0, 0, 0, 0, 0, 0});
            name.insert(name.end(), session::TrafficRecord::kNameSize, 'n');
            payload.insert(payload.end(), counter.begin(), counter.end());
            payload.insert(payload.end(), name.begin(), name.end());
        }
        payload.push_back(0);
        Apply(client, payload);
    }
    ASSERT_EQ(client.records().size(), SessionClient::kMaxRecords);
    // The classes kept are the first to arrive, so the last one listed has id kMaxRecords.
    EXPECT_EQ(client.records().back().classId, SessionClient::kMaxRecords);
    // Classes already listed still take their new figures.
    Bytes update = {2, 16, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    Apply(client, update);
    EXPECT_EQ(client.records().front().bytes, 9);
}

TEST(StatisticsLimitTest, ListedClassTakesItsFiguresAfterMoreNewClassesThanTheLimit) {
    SessionClient client(FixedClock);
    Payload fill;
    for (std::uint64_t classId = 1; classId <= SessionClient::kMaxRecords; ++classId) {
        fill.Counter(classId, 1);
    }
    Apply(client, fill.End().Build());
    // The listed class is named only after a full list's worth of new ones.
    constexpr std::uint64_t kFirstNewClass = 1000;
    Payload update;
    for (std::uint64_t i = 0; i < SessionClient::kMaxRecords; ++i) {
        update.Counter(kFirstNewClass + i, 2);
    }
    update.Counter(SessionClient::kMaxRecords, 9).End();
    Apply(client, update.Build());
    ASSERT_EQ(client.records().size(), SessionClient::kMaxRecords);
    EXPECT_EQ(client.records().back().classId, SessionClient::kMaxRecords);
    // A class already in the full list still takes its new figure after the refused new ones.
    EXPECT_EQ(client.records().back().bytes, 9);
}

TEST_P(HostilePayloadTest, DecodesOnlyWithinThePayload) {
    // An exactly sized copy, so a read past the end leaves the allocation.
    const Bytes payload(GetParam().payload.begin(), GetParam().payload.end());
    SessionClient client(FixedClock);
    const session::StepReport report = Apply(client, payload);
    ExpectState(client, report, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Payloads, HostilePayloadTest, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return testing_support::ParamName(info.param.name);
                         });

// What a payload says, with absent figures told apart from zero ones.
std::string Describe(const session::Statistics& statistics) {
    std::ostringstream out;
    const auto field = [&](const char* name, const auto& value) {
        out << name << " ";
        if (value) {
            out << "[" << *value << "] ";
        } else {
            out << "- ";
        }
    };
    field("balance", statistics.balance);
    field("quota", statistics.quota);
    for (const session::Statistics::ClassUpdate& update : statistics.classes) {
        out << "class " << update.classId << " ";
        field("bytes", update.bytes);
        field("name", update.name);
    }
    out << "changed " << statistics.changed << " message ";
    if (statistics.message) {
        const auto& text = statistics.message->text;
        out << statistics.message->time << " " << ToHex(Bytes(text.begin(), text.end()));
    } else {
        out << "-";
    }
    return out.str();
}

session::Statistics::Message MessageOf(std::int32_t time, const Bytes& text) {
    session::Statistics::Message message{time, {}};
    // A text shorter than the message field is followed by zero bytes.
    std::copy(text.begin(), text.end(), message.text.begin());
    return message;
}

struct DecodeCase {
    std::string name;
    Bytes payload;
    session::Statistics expected;

    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

// The cases show what the decoder reports. A counter for class 0 gives the quota. A name for class
// 0 names no class, but still marks the statistics changed. Classes keep the order of their first
// mention, and later items overwrite earlier ones; an empty name replaces "A". Of two messages
// only the last is kept, and messages do not set changed.
std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    const auto add = [&](std::string name, Bytes payload, const auto& adjust) {
        session::Statistics expected;
        adjust(expected);
        cases.push_back({std::move(name), std::move(payload), std::move(expected)});
    };

    add("name alone leaves the figures absent", Payload().ClassName(7, "Local").End().Build(),
        [](session::Statistics& s) {
            s.classes = {{7, std::nullopt, "Local"}};
            s.changed = true;
        });
    add("zero figures are given", Payload().Balance(0).Counter(0, 0).Counter(5, 0).End().Build(),
        [](session::Statistics& s) {
            s.balance = 0;
            s.quota = 0;
            s.classes = {{5, 0, std::nullopt}};
            s.changed = true;
        });
    add("repeated items: first mention orders, last one wins",
        Payload()
            .Counter(9, 1)
            .ClassName(7, "A")
            .Counter(7, 2)
            .ClassName(9, "B")
            .Counter(9, 3)
            .ClassName(7, "")
            .End()
            .Build(),
        [](session::Statistics& s) {
            s.classes = {{9, 3, "B"}, {7, 2, ""}};
            s.changed = true;
        });
    add("name of class 0 names no class", Payload().ClassName(0, "Quota").End().Build(),
        [](session::Statistics& s) { s.changed = true; });
    const Bytes text = MessageText({'H', 'i', 0, 'x'});
    add("last message wins and changes no statistics",
        Payload().Message(1, MessageText({'o', 'l', 'd'})).Message(2, text).End().Build(),
        [&](session::Statistics& s) { s.message = MessageOf(2, text); });

    // The limit is the client's: the decoder reports every class the payload names.
    constexpr std::size_t kClasses = SessionClient::kMaxRecords + 44;
    Payload many;
    std::vector<session::Statistics::ClassUpdate> manyClasses;
    for (std::size_t i = 0; i < kClasses; ++i) {
        // Ids run downward, so any sorting by id would show up in the report.
        const std::uint64_t classId = kClasses - i;
        many.Counter(classId, static_cast<std::int64_t>(i));
        manyClasses.push_back({classId, static_cast<std::int64_t>(i), std::nullopt});
    }
    add("more classes than the client lists", many.End().Build(), [&](session::Statistics& s) {
        s.classes = manyClasses;
        s.changed = true;
    });
    return cases;
}

class DecodeStatisticsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStatisticsTest, ReportsWhatThePayloadSays) {
    // Both sides go through Describe, so equal text means equal figures, classes, flag and
    // message.
    EXPECT_EQ(Describe(session::DecodeStatistics(GetParam().payload)),
              Describe(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Payloads, DecodeStatisticsTest, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             return testing_support::ParamName(info.param.name);
                         });

}  // namespace
