// Feeds arbitrary bytes through the statistics path: decryption of a reply's payload and the
// item decoder, which must stay inside the bytes received whatever they hold. No socket is
// involved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "session/DecodeStatistics.h"
#include "session/PacketCodec.h"
#include "session/StatisticsItem.h"
#include "session/TrafficRecord.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void DecodeAndCheck(std::span<const std::uint8_t> payload) {
    const session::Statistics statistics = session::DecodeStatistics(payload);
    // Every class is named by an item of its own, and items start at least a header apart.
    Check(statistics.classes.size() <= payload.size() / session::StatisticsItem::kHeaderSize);
    Check(statistics.changed || (!statistics.quota && statistics.classes.empty()));
    for (auto update = statistics.classes.begin(); update != statistics.classes.end(); ++update) {
        Check(update->classId != 0);
        Check(update->bytes || update->name);
        if (update->name) {
            Check(update->name->size() <= session::TrafficRecord::kNameSize);
            Check(update->name->find('\0') == std::string::npos);
        }
        Check(std::none_of(update + 1, statistics.classes.end(),
                           [&](const auto& other) { return other.classId == update->classId; }));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const session::PacketCodec codec(session::MakePasswordKey("secret"),
                                     cipher::DesKey{1, 2, 3, 4, 5, 6, 7, 8});
    // Both the encrypted path and the clear payload, so that chosen item chains are reached.
    DecodeAndCheck(codec.StatsPayload(datagram));
    DecodeAndCheck(datagram);
    return 0;
}
