// Feeds arbitrary bytes to the reader of the status document, a file another program writes,
// and every text to the JSON writer, whose output that reader must always take back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "access/JsonObject.h"
#include "tools/access-session/StatusDocument.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto document = access_session::StatusDocument::Parse(bytes);
    if (document) {
        document->Text("state");
        document->Number("pid");
    }
    const std::string written = control::JsonObject().Text("state", bytes).Closed();
    const auto read = access_session::StatusDocument::Parse(written);
    Check(read.has_value());
    // What is UTF-8 comes back as it went in.
    if (read->Text("state") == bytes) {
        return 0;
    }
    Check(written.find("\xEF\xBF\xBD") != std::string::npos);
    return 0;
}
