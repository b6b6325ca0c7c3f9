#pragma once

namespace settings {

// The program whose settings keys the start-up load works on: the current edition keeps a
// start-up direction ("AutoConnectRes"), the legacy edition has none.
enum class Edition { Current, Legacy };

}  // namespace settings
