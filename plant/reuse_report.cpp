// The lines that say how each device came by its ids, for --reuse-ids and the window.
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

std::string GoneTagText(const GoneTag& tag) {
    std::string text;
    if (!tag.name) text = "id ";
    AppendJsonString(text, tag.name.value_or(tag.id));
    return text;
}

std::optional<std::string> GoneTagsLine(const ReuseCount& count) {
    if (count.tagsGone.empty()) return std::nullopt;
    std::string line = "device ";
    AppendJsonString(line, count.deviceName);
    line += count.tagsGone.size() == 1 ? ": no longer has tag " : ": no longer has tags ";
    for (std::size_t i = 0; i < count.tagsGone.size(); ++i) {
        if (i > 0) line += ", ";
        line += GoneTagText(count.tagsGone[i]);
    }
    return line;
}

std::vector<std::string> ReuseReportLines(const IdReuse& reuse) {
    std::vector<std::string> lines;
    for (const auto& count : reuse.Counts()) {
        lines.push_back(ReuseCountLine(count));
        if (auto gone = GoneTagsLine(count)) lines.push_back(std::move(*gone));
    }
    return lines;
}

}  // namespace zorvan
