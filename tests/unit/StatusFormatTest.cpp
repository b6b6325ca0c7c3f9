/*
 * Checks the status formatters against recorded vectors from format.json. Cases() keeps only the
 * balance, megabytes, megabytes_tie and label vectors, and skips every other kind in the file. The
 * test then branches on kind, builds the formatter's input from the vector's fields, and compares
 * the result with the recorded text.
 */
#include "access/StatusFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/TestData.h"

namespace {

using control::StatusFormat;
using testing_support::FromHex;
using testing_support::LoadVectors;

class StatusFormatTest : public ::testing::TestWithParam<nlohmann::json> {};

// Quota texts and the glibc rounding of exact halves, which "%.2f" gives, are part of the
// figures the user compares with the operator's statements.
TEST_P(StatusFormatTest, MatchesTheRecordedText) {
    const nlohmann::json& item = GetParam();
    const std::string kind = item["kind"];
    const std::string text = item["text"];
    if (kind == "balance") {
        EXPECT_EQ(StatusFormat::FormatBalance(item["value"].get<std::int32_t>()), text);
    } else if (kind == "megabytes" || kind == "megabytes_tie") {
        const std::string figure = StatusFormat::FormatMegabytes(item["bytes"].get<std::int64_t>());
        EXPECT_EQ(figure, text);
        if (item.contains("quota_text")) {
            // A quota is shown as the megabyte figure followed by " (M)". The status summary bears
            // this out: 5368709120 bytes reads as "quota 5120.00 (M)".
            EXPECT_EQ(figure + " (M)", item["quota_text"].get<std::string>());
        }
    } else if (kind == "label") {
        session::TrafficRecord record;
        record.classId = item["class_id"].get<std::uint64_t>();
        const auto field = FromHex(item["name_field"].get<std::string>());
        // The hex field is decoded and its bytes are copied into the start of record.name, so the
        // decoded field must fit that array.
        std::copy(field.begin(), field.end(), record.name.begin());
        EXPECT_EQ(StatusFormat::TrafficLabel(record), text);
    }
}

std::vector<nlohmann::json> Cases() {
    std::vector<nlohmann::json> cases;
    for (const auto& item : LoadVectors("format.json")) {
        const std::string kind = item["kind"];
        if (kind == "balance" || kind == "megabytes" || kind == "megabytes_tie" ||
            kind == "label") {
            cases.push_back(item);
        }
    }
    return cases;
}

// Two vectors may share a name, so the index is appended to keep every generated test name unique.
INSTANTIATE_TEST_SUITE_P(Vectors, StatusFormatTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<nlohmann::json>& info) {
                             return testing_support::ParamName(
                                        info.param["name"].get<std::string>()) +
                                    "_" + std::to_string(info.index);
                         });

}  // namespace
