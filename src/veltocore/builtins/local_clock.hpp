// The local wall clock as the pseudo-variables TIME$, DATE$ and TIMER read it, at every call.
#pragma once

#include <string>

namespace velto::core {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    long nanosecond = 0;
};

// Now, in the operating system's local time zone.
[[nodiscard]] LocalTime local_time_now();

// "HH:MM:SS", 24-hour clock.
[[nodiscard]] std::string format_time_text(const LocalTime& time);
// "MM-DD-YYYY", the year with at least four digits.
[[nodiscard]] std::string format_date_text(const LocalTime& time);
// Seconds since local midnight, fraction included.
[[nodiscard]] double seconds_since_midnight(const LocalTime& time);

[[nodiscard]] inline std::string time_text() {
    return format_time_text(local_time_now());
}
[[nodiscard]] inline std::string date_text() {
    return format_date_text(local_time_now());
}

}  // namespace velto::core
