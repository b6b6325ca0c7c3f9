#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/OptionValues.h"

namespace tools {

// A tool's command line, read against the table of its options in order up to --help (or -h)
// or --version. The first argument that cannot be used ends the reading, and the error says
// why.
class OptionTable {
public:
    enum class Outcome { Proceed, Help, Version, Invalid };

    // Takes an option's value (empty for a flag); false when the value cannot be used.
    using Take = std::function<bool(const std::string& value)>;

    struct Option {
        std::string name;
        bool hasValue = false;
        // What the value must look like, said when it cannot be used.
        std::string expected;
        Take take;
    };

    struct Reading {
        Outcome outcome = Outcome::Proceed;
        std::string error;  // for Outcome::Invalid
    };

    static Option Flag(std::string name, bool& target);
    static Option Value(std::string name, std::string expected, Take take);

    // An option whose value may be any text, stored in target (a string or an optional one).
    template <typename Target>
    static Option Text(std::string name, Target& target) {
        return Value(std::move(name), {}, [&target](const std::string& value) {
            target = value;
            return true;
        });
    }

    // An option whose value is a whole number of type T from low to high, stored in target (a T
    // or an optional one).
    template <typename T, typename Target>
    static Option Integer(std::string name, std::string expected, Target& target,
                          T low = std::numeric_limits<T>::min(),
                          T high = std::numeric_limits<T>::max()) {
        return Value(std::move(name), std::move(expected),
                     [&target, low, high](const std::string& value) {
                         const std::optional<T> number = ParseInteger<T>(value);
                         if (!number || *number < low || *number > high) {
                             return false;
                         }
                         target = *number;
                         return true;
                     });
    }

    // required: the options a command line must give.
    OptionTable(std::vector<Option> options, std::vector<std::string> required);

    Reading Read(const std::vector<std::string>& arguments) const;

    // The same in a tool's own terms: its outcome, whose Help, Version and Invalid mean what
    // these do, or proceed for a command line to act on; the error goes to error.
    template <typename ToolOutcome>
    ToolOutcome Read(const std::vector<std::string>& arguments, ToolOutcome proceed,
                     std::string& error) const {
        const Reading reading = Read(arguments);
        error = reading.error;
        switch (reading.outcome) {
            case Outcome::Help:
                return ToolOutcome::Help;
            case Outcome::Version:
                return ToolOutcome::Version;
            case Outcome::Invalid:
                return ToolOutcome::Invalid;
            case Outcome::Proceed:
                break;
        }
        return proceed;
    }

private:
    const Option* Find(const std::string& name) const;
    // The error for a command line that lacks one of the required options.
    std::string RequiredError() const;

    std::vector<Option> options_;
    std::vector<std::string> required_;
};

}  // namespace tools
