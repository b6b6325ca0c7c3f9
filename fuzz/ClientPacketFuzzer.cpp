// Feeds arbitrary bytes to the server-side reader of client packets and to the client's
// reading of a key reply.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/PacketCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const session::PacketCodec codec(session::MakePasswordKey("secret"),
                                     cipher::DesKey{1, 2, 3, 4, 5, 6, 7, 8});
    const auto packet = codec.ReadClientPacket(std::span(data, size));
    if (packet && packet->loginField) {
        session::LoginEchoMatches(session::LoginFieldText(*packet->loginField),
                                  *packet->loginField);
    }
    std::array<std::uint8_t, session::kKeyReplySize> reply{};
    std::copy_n(data, std::min(size, reply.size()), reply.begin());
    codec.KeyReplyServerKey(reply);
    session::LoginEchoMatches("alice", codec.KeyReplyEcho(reply));
    return 0;
}
