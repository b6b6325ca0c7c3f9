/*
 * Turns a SessionStatus into the status document's JSON and its pieces: Document lays out the
 * fixed fields first and adds the optional ones only when present, AddFigures nests the balance,
 * quota and traffic objects, Summary makes the one-line text, and Time writes every stamp in local
 * time.
 */
#include "access/StatusJson.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "access/StatusFormat.h"

namespace control {

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kMinutesPerHour = 60;

}  // namespace

std::string StatusJson::Time(std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) {
        // A time that cannot be converted gives an empty string, which callers still write as the
        // field's value.
        return {};
    }
    std::array<char, 32> stamp{};
    const std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%dT%H:%M:%S", &local);
    // %z gives +0300; ISO 8601's extended form, which parsers expect beside the dashes and
    // colons of the rest, is +03:00.
    const std::int64_t offsetMinutes = local.tm_gmtoff / kSecondsPerMinute;
    std::array<char, 48> offset{};
    // tm_gmtoff counts seconds east of UTC: 10800 gives 180 minutes and +03:00, and -16200 gives
    // -270 and -04:30.
    std::snprintf(offset.data(), offset.size(), "%c%02lld:%02lld", offsetMinutes < 0 ? '-' : '+',
                  std::llabs(offsetMinutes) / kMinutesPerHour,
                  std::llabs(offsetMinutes) % kMinutesPerHour);
    // Uses strftime's count rather than the whole array, so only the written stamp comes before
    // the offset.
    return std::string(stamp.data(), length) + offset.data();
}

void StatusJson::AddFigures(JsonObject& object, const SessionStatus& status) {
    object
        .Raw("balance", JsonObject()
                            .Integer("thousandths", status.balanceThousandths)
                            .Text("shown", StatusFormat::FormatBalance(status.balanceThousandths))
                            .Closed())
        .Raw("quota", JsonObject()
                          .Integer("bytes", status.quotaBytes)
                          .Text("shown", StatusFormat::FormatMegabytes(status.quotaBytes))
                          .Closed());
    // Each class becomes an object of its own, in the server's order with zero-byte classes
    // included, before all are joined into one array.
    std::vector<std::string> classes;
    classes.reserve(status.traffic.size());
    for (const SessionStatus::TrafficClass& traffic : status.traffic) {
        classes.push_back(JsonObject()
                              .Unsigned("id", traffic.id)
                              .Text("class", traffic.name)
                              .Integer("bytes", traffic.bytes)
                              .Text("shown", StatusFormat::FormatMegabytes(traffic.bytes))
                              .Closed());
    }
    object.Raw("traffic", JsonObject::Array(classes));
}

std::string StatusJson::Summary(const SessionStatus& status) {
    std::string summary = status.state;
    // access-granted becomes access granted; the direction and the figures follow only when there
    // are any.
    std::replace(summary.begin(), summary.end(), '-', ' ');
    if (!status.direction.empty()) {
        summary += " (" + status.direction + ")";
    }
    if (status.statisticsRead) {
        summary += ", balance " + StatusFormat::FormatBalance(status.balanceThousandths) +
                   ", quota " + StatusFormat::FormatMegabytes(status.quotaBytes) + " (M)";
    }
    return summary;
}

std::string StatusJson::Document(const SessionStatus& status, std::string_view program, int pid,
                                 std::int64_t changed) {
    JsonObject document;
    // Version, program, pid, change time, state and summary come first in every document, in this
    // order.
    document.Integer("version", kVersion)
        .Text("program", program)
        .Integer("pid", pid)
        .Text("changed", Time(changed))
        .Text("state", status.state)
        .Text("summary", Summary(status));
    if (!status.direction.empty()) {
        document.Text("direction", status.direction);
    }
    // Without the server's statistics, the balance, quota and traffic fields are left out rather
    // than written as zeros.
    if (status.statisticsRead) {
        AddFigures(document, status);
    }
    // The last message and the last error appear only once set, each with its own local time
    // stamp.
    if (status.lastMessage) {
        document.Raw("last_message", JsonObject()
                                         .Text("time", Time(status.lastMessage->time))
                                         .Text("text", status.lastMessage->text)
                                         .Closed());
    }
    if (status.lastError) {
        document.Raw("last_error", JsonObject()
                                       .Text("time", Time(status.lastError->time))
                                       .Text("code", status.lastError->code)
                                       .Text("text", status.lastError->text)
                                       .Closed());
    }
    return document.Closed();
}

}  // namespace control
