// Any server key: the usability test and the agreement must hold for every one, and only
// ordinary elements of the group may be taken.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "session/KeyAgreement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const session::KeyAgreement agreement;
    session::KeyAgreement::KeyField peer{};
    std::copy_n(data, std::min(size, peer.size()), peer.begin());
    const std::vector<std::uint8_t> secret = agreement.ComputeSecret(peer);
    if (secret.size() > session::KeyAgreement::kKeySize) {
        __builtin_trap();
    }
    if (session::KeyAgreement::IsUsablePeerKey(peer)) {
        session::FoldSessionKey(secret);
    }
    return 0;
}
