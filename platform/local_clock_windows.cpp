// The local time zone's breakdown of a time on Windows.
#include "local_clock.h"

namespace zorvan {

std::tm LocalTimeOf(std::time_t time) {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

}  // namespace zorvan
