// The local time zone's breakdown of a time on POSIX systems.
#include "local_clock.h"

namespace zorvan {

std::tm LocalTimeOf(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace zorvan
