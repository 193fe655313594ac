// The import file's default name, devicescadaYYYYMMDDhhmm.JSON beside the export, and the clock it reads.
#include "output_path.h"

#include <cstdio>

#include "platform/text_basics.h"

namespace zorvan {

std::string_view DefaultOutputFolder(std::string_view path) { return FolderPart(path, "\\/:", false); }

std::string DefaultOutputPath(std::string_view exportPath, const LocalMinute& now) {
    const std::string_view folder = DefaultOutputFolder(exportPath);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute);
    std::string path(folder);
    path += "devicescada";
    path += stamp;
    path += ".JSON";
    return path;
}

std::string DefaultOutputPath(std::string_view exportPath, const Clock& clock) {
    return DefaultOutputPath(exportPath, clock.Now());
}

}  // namespace zorvan
