#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace control {

// A traffic direction of a login; unchosen until the user or the settings choose one.
enum class Direction { Unchosen, Local, City, World };

// Everything a direction is known by: the code its access request carries, its place in the
// setup dialog's list and in cln.ini, and its name in commands and feeds.
struct DirectionFacts {
    Direction direction;
    int code;
    std::int32_t settingsIndex;
    std::string_view name;
};

// The one table of the directions.
class Directions {
public:
    // The three a user can choose, in the order of the setup dialog's list and the buttons.
    static constexpr std::array kChosen = {Direction::Local, Direction::City, Direction::World};

    static const DirectionFacts& Of(Direction direction);
    // Unchosen for an index that names none.
    static Direction FromSettingsIndex(std::int32_t index);
    // One of the three chosen ones; none for another name.
    static std::optional<Direction> FromName(std::string_view name);

private:
    static constexpr std::array<DirectionFacts, 4> kTable = {{
        {Direction::Unchosen, 17, -1, "unchosen"},
        {Direction::Local, 18, 0, "local"},
        {Direction::City, 19, 1, "city"},
        {Direction::World, 20, 2, "world"},
    }};
};

// Which direction commands are open to the user: the one in use is not.
class DirectionSet {
public:
    // Every direction open.
    DirectionSet() = default;
    // Every direction open but closed.
    static DirectionSet AllBut(Direction closed);

    bool open(Direction direction) const { return direction != closed_; }

    bool operator==(const DirectionSet&) const = default;

private:
    Direction closed_ = Direction::Unchosen;
};

}  // namespace control
