// The local date and time, which names the import file by default and dates the record.
#include "local_clock.h"

namespace zorvan {

LocalMinute CurrentLocalMinute() {
    const std::tm local = LocalTimeOf(std::time(nullptr));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

}  // namespace zorvan
