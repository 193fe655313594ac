// The local date and time, which names the import file by default and dates the record.
#pragma once

#include <ctime>

namespace zorvan {

/// A local date and time to the minute.
struct LocalMinute {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

/// The current minute of the operating system's local clock.
LocalMinute CurrentLocalMinute();

/// `time` broken down in the local time zone, as the platform's
/// thread-safe call gives it.
std::tm LocalTimeOf(std::time_t time);

}  // namespace zorvan
