// The devices a read takes from a file: an import file as it stands, or an export converted in memory.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/separators.h"
#include "scada/scada_tag.h"

namespace zorvan {

/// Nothing to probe in a file; what() says why, as a line for the user.
class ProbeSourceError : public std::runtime_error {
public:
    /// `conversionSaidWhy`: the conversion's own messages have told why already.
    explicit ProbeSourceError(const std::string& why, bool conversionSaidWhy = false)
        : std::runtime_error(why), conversionSaidWhy_(conversionSaidWhy) {}
    bool ConversionSaidWhy() const { return conversionSaidWhy_; }

private:
    bool conversionSaidWhy_;
};

/// A load stopped because its caller asked it to; what() says so.
class ProbeSourceStopped : public std::runtime_error {
public:
    ProbeSourceStopped() : std::runtime_error("stopped before the file was loaded") {}
};

/// Whether the caller of a load asks it to stop; checked between its steps.
using LoadStopCheck = std::function<bool()>;

/// The devices a probe reads.
struct ProbeSource {
    std::vector<ScadaDevice> devices;  ///< in file order
    bool importFile = false;           ///< read as the file stands, not converted from an export
    /// The export's variables that make no tag because a field rule fails,
    /// each as what failed: `variables[5] "Pressure": modbusAddress "n/a" is not a number`.
    std::vector<std::string> unconvertedVariables;
};

/// What converting an export in memory tells the user: its messages
/// ("Error!", ...) and, before "Error!", what failed.
struct ConversionMessages {
    std::function<void(std::string_view)> message;
    std::function<void(std::string_view)> failureDetail;
};

/// The devices of the file at `path`, read once: a device-import file (ours
/// or the SCADA's device export) as it stands, or the one device an export
/// converts to in memory with `ipAddress` and `deviceName`, writing nothing.
/// Each variable that converts gets the tag a conversion would give it, ids
/// aside; one whose field rule fails makes none and is named in
/// `unconvertedVariables`, where a conversion would write nothing at all.
/// The conversion's messages go to `messages`. Throws ProbeSourceError when
/// there is no file, it cannot be read, the export does not load or makes
/// no device, or the import file is not one; throws ProbeSourceStopped when
/// `stop` (when set) says yes between the steps of reading, recognising and
/// converting the file (a step itself runs to its end).
ProbeSource LoadProbeSource(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
                            const Separators& separators, const ConversionMessages& messages,
                            const LoadStopCheck& stop = {});

}  // namespace zorvan
