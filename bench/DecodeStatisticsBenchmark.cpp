// Decoding the statistics of the largest reply, filled with as many well-formed items as
// fit: the balance, a message, the quota and then as many traffic classes, each named and
// counted, as the rest holds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "session/ByteWriter.h"
#include "session/DecodeStatistics.h"
#include "session/PacketCodec.h"
#include "session/StatisticsItem.h"

namespace {

using Item = session::StatisticsItem;

constexpr std::size_t kPayloadSize = session::kMaxDatagramSize - session::kStatsHeaderSize;
constexpr std::int32_t kBalance = 152'500;
constexpr std::int32_t kMessageTime = 1'700'000'000;
constexpr std::int64_t kQuota = 1LL << 30;
constexpr std::int64_t kClassBytes = 15LL << 20;
constexpr std::uint8_t kTextFill = 'm';
constexpr std::uint8_t kNameFill = 'c';

// Lays out items one after another, each with its type and the length that leads to the next.
class PayloadWriter {
public:
    explicit PayloadWriter(std::vector<std::uint8_t>& payload) : writer_(payload) {}

    bool Balance() { return Start(Item::kBalance, Item::kBalanceSize) && Put(kBalance); }

    bool Message() {
        const std::vector<std::uint8_t> text(Item::kMessageTextSize, kTextFill);
        return Start(Item::kMessage, Item::kMessageSize) && Put(kMessageTime) && Put(text);
    }

    bool Counter(std::uint64_t classId, std::int64_t bytes) {
        return Start(Item::kCounter, Item::kCounterSize) && Put(classId) && Put(bytes);
    }

    bool ClassName(std::uint64_t classId) {
        const std::vector<std::uint8_t> name(session::TrafficRecord::kNameSize, kNameFill);
        return Start(Item::kClassName, Item::kClassNameSize) && Put(classId) && Put(name);
    }

private:
    // Nothing is written, and the next item goes where this one would have, when it does not fit.
    bool Start(Item::Type type, std::size_t size) {
        if (!writer_.PutLe(end_ + size - 1, std::uint8_t{0})) {
            return false;
        }
        item_ = end_;
        field_ = item_ + Item::kFirstFieldOffset;
        end_ = item_ + size;
        return writer_.PutLe(item_, static_cast<std::uint8_t>(type)) &&
               writer_.PutLe(item_ + 1, static_cast<std::uint8_t>(size - Item::kHeaderSize));
    }

    template <typename T>
    bool Put(T value) {
        const bool written = writer_.PutLe(field_, value);
        field_ += sizeof(T);
        return written;
    }

    bool Put(const std::vector<std::uint8_t>& bytes) {
        const bool written = writer_.PutBytes(field_, bytes);
        field_ += bytes.size();
        return written;
    }

    session::ByteWriter writer_;
    std::size_t item_ = 0;
    std::size_t field_ = 0;
    std::size_t end_ = 0;
};

std::vector<std::uint8_t> FullPayload() {
    std::vector<std::uint8_t> payload(kPayloadSize, Item::kEnd);
    PayloadWriter items(payload);
    items.Balance();
    items.Message();
    items.Counter(0, kQuota);
    std::uint64_t classId = 1;
    while (items.ClassName(classId) && items.Counter(classId, kClassBytes)) {
        ++classId;
    }
    // Too little is left for a name: counters of classes not named yet may still fit.
    while (items.Counter(classId, kClassBytes)) {
        ++classId;
    }
    return payload;
}

void DecodeFullReply(benchmark::State& state) {
    const std::vector<std::uint8_t> payload = FullPayload();
    const session::Statistics expected = session::DecodeStatistics(payload);
    if (!expected.balance || !expected.quota || !expected.message) {
        state.SkipWithError("the payload was not laid out as meant");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(session::DecodeStatistics(payload));
    }
    state.counters["classes"] = static_cast<double>(expected.classes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

BENCHMARK(DecodeFullReply);

}  // namespace
