// The import file's default name, devicescadaYYYYMMDDhhmm.JSON beside the export, and the clock it reads.
#pragma once

#include <string>
#include <string_view>

#include "platform/local_clock.h"

namespace zorvan {

/// Tells the local time; tests replace it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalMinute Now() const = 0;
};

/// The operating system's local clock.
class SystemClock final : public Clock {
public:
    LocalMinute Now() const override { return CurrentLocalMinute(); }
};

/// The folder that DefaultOutputPath names its file in: everything of `path`
/// up to and including its last "\\", "/" or ":", on every platform; empty
/// when there is none.
std::string_view DefaultOutputFolder(std::string_view path);

/// The export's folder part (up to and including its last "\", "/" or ":"),
/// then "devicescada", the twelve digits YYYYMMDDhhmm of `now` and ".JSON".
std::string DefaultOutputPath(std::string_view exportPath, const LocalMinute& now);

/// `DefaultOutputPath` at the current minute of `clock`.
std::string DefaultOutputPath(std::string_view exportPath, const Clock& clock);

}  // namespace zorvan
