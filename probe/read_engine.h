// The one read engine that --probe and the window drive: every device's tags, side by side, pass after pass.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device_probe.h"
#include "device_stats.h"
#include "scada/scada_tag.h"
#include "tag_probe.h"

namespace zorvan {

/// What readings came to: read, failed and stopped tags. A stopped tag is
/// neither read nor failed.
struct ReadCounts {
    std::size_t read = 0;
    std::size_t failed = 0;
    std::size_t stopped = 0;

    /// Counts `reading` by its status; one not tried counts nowhere.
    void Add(const TagReading& reading);
    ReadCounts& operator+=(const ReadCounts& other);
    bool operator==(const ReadCounts&) const = default;
};

/// "N tags read, F failed", and ", S stopped" when any were.
std::string ReadCountsLine(const ReadCounts& counts);

/// The devices a read takes from a file, and what is worth saying about the
/// others and about the ones it takes.
struct ReadTargets {
    std::vector<ScadaDevice> devices;  ///< the ModbusTCP devices, in file order
    std::vector<std::string> notes;    ///< e.g. `device "Panel" is of type "OPCUA", not ModbusTCP: not probed`
};

/// The ModbusTCP devices of `devices`, with a note for each other one and,
/// unless the address is given for the device (`addressGiven`), for each
/// whose "port" the SCADA ignores (IgnoredPortWarning).
ReadTargets ModbusTcpTargets(std::vector<ScadaDevice> devices, bool addressGiven);

/// At most this many devices are read at once, each on a connection of its own.
inline constexpr std::size_t kDevicesReadAtOnce = 8;

/// How a read goes.
struct ReadSettings {
    /// Makes the readers of one device, e.g. with a frame log named after it.
    /// It is called once per device and read, and the factory it returns at
    /// most once per pass, on the thread that reads the device: with several
    /// devices, threads of the read's own, several at once. A reader is kept
    /// for the next pass while it holds a connection (RegisterReader::
    /// Connected), so that the passes share it. Both, and the readers' frame
    /// logs, must be safe to call from several threads.
    std::function<ReaderFactory(const ScadaDevice& device)> readers;
    std::optional<std::string> address;  ///< stands for the device's "address" (a read of one device)
    std::optional<std::uint8_t> unitId;  ///< stands for each device's "slaveid"
    /// Pass after pass, each starting that long after the one before
    /// started (RepeatInterval), until stopped; one pass when empty.
    std::optional<std::chrono::milliseconds> repeatEvery;
    /// When set, hears each request just before it is sent to `device`:
    /// one of the SCADA's (`scada`) or one of the search for what the
    /// device lacks. Called on the thread that reads the device, like the
    /// readers' frame logs.
    std::function<void(const ScadaDevice& device, const RegisterSpan& span, bool scada)> requesting;
};

/// Hears a read as it goes, and may end it.
///
/// Every call comes from the thread that called RunRead, one at a time,
/// also while several devices are read side by side on threads of the
/// read's own: an observer needs no lock for RunRead's sake. An observer
/// that TakesAnyThread is told instead from the thread that reads each
/// device, several at once. Readings are told as they arrive: the devices'
/// readings interleave, each device's in the order its probe makes them
/// (ProbeTags), every tag of it told, and DeviceDone follows the device's
/// last TagRead. PassStarted comes before a pass's first reading, PassFinished
/// after its last DeviceDone.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    /// Pass `pass` (from 1) begins.
    virtual void PassStarted(int /*pass*/) {}
    /// Tag `tag` of device `device` has its reading of this pass, the
    /// observer's to keep: the read holds no other use for it.
    virtual void TagRead(std::size_t device, std::size_t tag, TagReading reading) = 0;
    /// Device `device` has ended a request: its counts since the read began,
    /// over every pass. Comes before the TagReads the request gives.
    virtual void DeviceCounted(std::size_t /*device*/, const DeviceStats& /*stats*/) {}
    /// A line about device `device` as a whole in this pass (ProbeListener::DeviceNote), before its DeviceDone.
    virtual void DeviceNote(std::size_t /*device*/, const std::string& /*line*/) {}
    /// Device `device` has told every reading of this pass, with what they came to.
    virtual void DeviceDone(std::size_t /*device*/, const ReadCounts& /*counts*/) {}
    /// Pass `pass` has ended, read whole or stopped, with what it came to.
    virtual void PassFinished(int /*pass*/, const ReadCounts& /*counts*/) {}
    /// True ends the read; the tags not yet read are Stopped. Asked before
    /// each request and while one waits when one device is read or the
    /// observer TakesAnyThread, and at least every 50 ms otherwise.
    virtual bool ShouldStop() = 0;
    /// Waits until `until`, the start of the next pass; false when the read
    /// is to end instead. Polls ShouldStop unless overridden.
    virtual bool WaitUntil(std::chrono::steady_clock::time_point until);
    /// Whether the observer may be told from any of the read's threads,
    /// several at once, because it guards (or queues) what it hears itself.
    /// The devices read side by side then tell it directly, and the caller's
    /// thread reads devices too, rather than only handing on what they read.
    virtual bool TakesAnyThread() const { return false; }
};

/// The shortest time between the starts of two passes, whatever is asked:
/// passes back to back would poll a live device far harder than its SCADA.
inline constexpr std::chrono::milliseconds kShortestRepeat{200};

/// The time between the starts of two passes when `asked`: at least kShortestRepeat.
std::chrono::milliseconds RepeatInterval(std::chrono::milliseconds asked);

/// The address a read asks `device` at: the settings' address standing for
/// every device's, or the device's own "address"; empty when neither is.
std::string AddressAsked(const ScadaDevice& device, const ReadSettings& settings);

/// Reads every tag of `devices` (each at its "address", or at
/// `settings.address`, with its "slaveid" or `settings.unitId`), each device
/// as ProbeDevice reads one; pass after pass with `settings.repeatEvery`.
/// Several devices are read side by side, up to kDevicesReadAtOnce at a
/// time, each with its own reader on a thread of its own, so that a device
/// that never answers holds none of the others; one device is read on the
/// caller's thread, and so is one of several when the observer
/// TakesAnyThread. Tells `observer` each reading, each device's counts
/// after each of its requests, each device's end and each pass's counts. A
/// failure inside a device's read (an exception of its reader or probe)
/// fails that device's tags not read yet, with its reason, and the read goes
/// on. What a pass finds of a device's missing registers is kept for its
/// later passes (ProbeMemory). Returns the counts of every pass together.
ReadCounts RunRead(const std::vector<ScadaDevice>& devices, const ReadSettings& settings, ReadObserver& observer);

}  // namespace zorvan
