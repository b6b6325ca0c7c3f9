#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing_support {

// Sets the local time zone for one test and puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        Set(zone);
    }
    ~ScopedTimeZone() {
        if (previous_) {
            Set(*previous_);
        } else {
            ::unsetenv("TZ");
            ::tzset();
        }
    }

    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Another zone, for a test that goes through several.
    static void Set(const std::string& zone) {
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace testing_support
