#include "reuse_report.h"

#include "json/json_text.h"

namespace zorvan {

std::string ReuseCountLine(const ReuseCount& count) {
    std::string line = "device ";
    AppendJsonString(line, count.deviceName);
    line += count.deviceReused ? ": id reused" : ": id new";
    line += ", tag ids: " + std::to_string(count.tagsReused) + " reused, " + std::to_string(count.tagsNew) + " new";
    return line;
}

}  // namespace zorvan
