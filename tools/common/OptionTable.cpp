/*
 * Reads a tool's argument list against its table of options, one argument at a time and in order.
 * Each argument must name an option in the table. An option with a value takes the following
 * argument, and its Take decides whether that value can be used and stores it. --help, -h and
 * --version end the reading where they appear, and the first unusable argument ends it with an
 * error. The required options are checked only after the last argument.
 */
#include "tools/common/OptionTable.h"

#include <algorithm>
#include <set>

namespace tools {

namespace {

constexpr char kHelp[] = "--help";
constexpr char kShortHelp[] = "-h";
constexpr char kVersion[] = "--version";

}  // namespace

OptionTable::Option OptionTable::Flag(std::string name, bool& target) {
    // A flag takes no argument and cannot fail. Its presence sets target to true, and nothing here
    // ever resets it to false.
    return Option{std::move(name), false, {}, [&target](const std::string&) {
                      target = true;
                      return true;
                  }};
}

OptionTable::Option OptionTable::Value(std::string name, std::string expected, Take take) {
    return Option{std::move(name), true, std::move(expected), std::move(take)};
}

OptionTable::OptionTable(std::vector<Option> options, std::vector<std::string> required)
    : options_(std::move(options)), required_(std::move(required)) {}

OptionTable::Reading OptionTable::Read(const std::vector<std::string>& arguments) const {
    const auto invalid = [](std::string error) {
        return Reading{Outcome::Invalid, std::move(error)};
    };
    std::set<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Checked before the table lookup, so help wins even after other options. An invalid
        // argument that comes earlier still ends the reading first.
        if (name == kHelp || name == kShortHelp) {
            return Reading{Outcome::Help, {}};
        }
        if (name == kVersion) {
            return Reading{Outcome::Version, {}};
        }
        const Option* option = Find(name);
        if (option == nullptr) {
            return invalid("unknown option " + name);
        }
        // A value option given as the last argument has nothing to take.
        if (option->hasValue && i + 1 == arguments.size()) {
            return invalid(name + " needs a value");
        }
        // The next argument is taken as the value whatever it looks like, even one starting with
        // --. A repeated option calls take again, so the last value stored stands.
        const std::string value = option->hasValue ? arguments[++i] : std::string();
        if (!option->take(value)) {
            return invalid(name + ": cannot use \"" + value + "\", expected " + option->expected);
        }
        given.insert(name);
    }
    // Only names actually read count here. An empty required list is always complete.
    const bool complete =
        std::all_of(required_.begin(), required_.end(),
                    [&given](const std::string& name) { return given.contains(name); });
    return complete ? Reading{} : invalid(RequiredError());
}

const OptionTable::Option* OptionTable::Find(const std::string& name) const {
    const auto found = std::find_if(options_.begin(), options_.end(),
                                    [&name](const Option& option) { return option.name == name; });
    // Returns the first entry with the name, in table order.
    return found == options_.end() ? nullptr : &*found;
}

// "--a is required", "--a and --b are required", "--a, --b and --c are required".
std::string OptionTable::RequiredError() const {
    std::string names;
    // Joins the names with ", ", except before the last name, which gets " and ".
    for (std::size_t i = 0; i < required_.size(); ++i) {
        if (i > 0) {
            names += i + 1 == required_.size() ? " and " : ", ";
        }
        names += required_[i];
    }
    return names + (required_.size() == 1 ? " is required" : " are required");
}

}  // namespace tools
