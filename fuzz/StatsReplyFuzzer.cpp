// Feeds arbitrary bytes through the client's statistics path: decryption of a reply's payload
// and the item decoder, which must stay inside the bytes received whatever they hold.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/PacketCodec.h"
#include "session/SessionClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static session::SessionClient client([] { return std::int64_t{0}; });
    const std::span<const std::uint8_t> datagram(data, size);
    const session::PacketCodec codec(session::MakePasswordKey("secret"),
                                     session::DesKey{1, 2, 3, 4, 5, 6, 7, 8});
    // Both the encrypted path and the clear payload, so that chosen item chains are reached.
    client.DecodeStatistics(codec.StatsPayload(datagram));
    client.DecodeStatistics(datagram);
    for (const auto& record : client.records) {
        if (record.NameText().size() > session::TrafficRecord::kNameSize) {
            __builtin_trap();
        }
    }
    if (client.records.size() > 1024) {
        client.Connect();
    }
    return 0;
}
