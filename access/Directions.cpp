/*
 * Looks up each direction's facts in the one table and finds a direction by its settings index or
 * its name, searching only the three a user can choose.
 */
#include "access/Directions.h"

#include <algorithm>

namespace control {

const DirectionFacts& Directions::Of(Direction direction) {
    // Every enumerator has an entry in kTable, so the search always finds one.
    return *std::find_if(kTable.begin(), kTable.end(), [direction](const DirectionFacts& facts) {
        return facts.direction == direction;
    });
}

// Unchosen is never searched; its index comes back only through the fallback.
Direction Directions::FromSettingsIndex(std::int32_t index) {
    for (const Direction direction : kChosen) {
        if (Of(direction).settingsIndex == index) {
            return direction;
        }
    }
    return Direction::Unchosen;
}

// The name of Unchosen gives no direction.
std::optional<Direction> Directions::FromName(std::string_view name) {
    for (const Direction direction : kChosen) {
        if (Of(direction).name == name) {
            return direction;
        }
    }
    return std::nullopt;
}

DirectionSet DirectionSet::AllBut(Direction closed) {
    DirectionSet set;
    set.closed_ = closed;
    return set;
}

}  // namespace control
