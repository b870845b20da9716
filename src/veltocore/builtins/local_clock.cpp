/*
 * Takes one reading of the system clock, splits it into local calendar fields, and formats or sums
 * those fields for the callers.
 */
#include "veltocore/builtins/local_clock.hpp"

#include <cstdio>
#include <ctime>

namespace velto::core {

LocalTime local_time_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);  // localtime would share one buffer between threads
    // The C library counts years from 1900 and months from 0.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     now.tv_nsec};
}

std::string format_time_text(const LocalTime& time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return buffer;
}

std::string format_date_text(const LocalTime& time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", time.month, time.day, time.year);
    return buffer;
}

// Works from the clock fields, not elapsed time: 01:02:03.5 gives 3723.5 even on a day when the
// clocks changed.
double seconds_since_midnight(const LocalTime& time) {
    return time.hour * 3600.0 + time.minute * 60.0 + time.second +
           static_cast<double>(time.nanosecond) / 1e9;
}

}  // namespace velto::core
