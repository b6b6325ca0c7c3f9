/*
 * Views the name field up to its first NUL; a field with none yields all 16 characters.
 */
#include "session/TrafficRecord.h"

#include <algorithm>

namespace session {

std::string_view TrafficRecord::NameText() const {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

}  // namespace session
