#include "output_path.h"

#include <cstdio>
#include <ctime>

namespace zorvan {

LocalMinute SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::string_view DefaultOutputFolder(std::string_view path) {
    const auto lastSeparator = path.find_last_of("\\/:");
    return lastSeparator == std::string_view::npos ? std::string_view{} : path.substr(0, lastSeparator + 1);
}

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
