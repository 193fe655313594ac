// --expect: the settings that give each expected tag's value, printed after each device's pass.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "probe/read_engine.h"
#include "scada/value_search.h"

namespace zorvan::cli {

/// One --expect "TAG=VALUE".
struct ExpectedTag {
    std::string tag;  ///< the tag's name
    ExpectedValue value;
};

/// Reads the --expect texts ("TAG=VALUE", split at the last "=", the value
/// with a point or `decimalSeparator`, or on/off). nullopt after printing
/// why on standard error when one is not of that form.
std::optional<std::vector<ExpectedTag>> ReadExpectedTags(const std::vector<std::string>& texts,
                                                         const std::string& decimalSeparator);

/// After each device's pass, reads the words around each expected tag of it
/// (one request, ReadAroundTag) and prints the candidates that give the
/// field's value, following them pass after pass: a candidate that stops
/// giving it is marked with the pass since when.
class ExpectSearch {
public:
    /// Nullopt after printing why when an expected tag is not among the
    /// tags of `devices`.
    static std::optional<ExpectSearch> Make(const std::vector<ScadaDevice>& devices,
                                            const std::vector<ExpectedTag>& expected);

    /// Reads around the expected tags of device `d` with the readers of
    /// `settings` and prints to `out`.
    void DeviceDone(std::size_t d, int pass, const ReadSettings& settings, std::FILE* out);

    /// Whether every expected tag has a candidate that gives its value now.
    bool AllFound() const;

    /// The lines of one tag's candidates as they stand.
    static std::vector<std::string> Lines(const CandidateTracker& tracker, const std::optional<std::string>& error);

private:
    ExpectSearch(const std::vector<ScadaDevice>& devices) : devices_(&devices) {}
    const std::vector<ScadaDevice>* devices_;
    std::map<std::pair<std::size_t, std::size_t>, CandidateTracker> trackers_;  ///< by device and tag
    std::map<std::pair<std::size_t, std::size_t>, bool> found_;
};

}  // namespace zorvan::cli
