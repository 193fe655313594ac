// "It should read…": the search behind the dialog, reading off the window's thread and recording the pick.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QString>

#include "probe/device_probe.h"
#include "probe/neighbour_read.h"
#include "scada/value_search.h"

namespace zorvan {

/// What "It should read…" works on: one tag of a device being read.
struct ShouldReadTarget {
    ScadaDevice device;   ///< the device, its tags included
    std::size_t tag = 0;  ///< the tag's place among them
    ReaderFactory readers;
    std::optional<std::uint8_t> unitId;     ///< in place of the device's "slaveid", when the read asks one
    std::optional<std::string> exportPath;  ///< the export read, beside which corrections are kept
    std::string decimalSeparator = ".";     ///< the regional one, which the value may be typed with
};

/// The search behind "It should read…": reads the registers around the tag
/// off the window's thread, one request at a time, searches them on the
/// window's thread (a search takes well under a millisecond), and again
/// after each pass that reads the tag, so that the candidates follow the
/// live value. Picking one records it in the export's corrections file.
class ShouldReadSession final : public QObject {
    Q_OBJECT
public:
    explicit ShouldReadSession(ShouldReadTarget target, QObject* parent = nullptr);
    /// Stops a read under way and waits for it.
    ~ShouldReadSession() override;
    ShouldReadSession(const ShouldReadSession&) = delete;
    ShouldReadSession& operator=(const ShouldReadSession&) = delete;

    const ScadaDevice& Device() const { return target_.device; }
    const ScadaTag& Tag() const { return target_.device.tags[target_.tag]; }

    /// Searches for `typed` (ReadExpectedValue, with a point or the regional
    /// separator, or on/off): reads around the tag and lists what gives it.
    /// False, and nothing read, when `typed` is no value.
    bool Expect(const QString& typed);

    /// Pass `pass` has read the tag: the candidates follow its words. A read
    /// still under way takes the pass when it ends.
    void PassRead(int pass);

    /// The candidates as they stand; null before the first search.
    const CandidateTracker* Tracker() const { return tracker_ ? &*tracker_ : nullptr; }
    /// What the search is doing or came to, for the dialog's status line.
    const QString& State() const { return state_; }
    /// How long the last search took after its words came, in milliseconds.
    double LastSearchMs() const { return lastSearchMs_; }
    /// Whether a read of the registers around the tag is under way.
    bool IsReading() const { return reading_; }

    /// Records candidate `index` on the tag in the export's corrections file
    /// (RecordCorrection, WriteCorrections): the next Convert writes the tag
    /// with its type and register. Gives what was done, or why not.
    QString Pick(std::size_t index);

signals:
    /// The candidates or the state changed.
    void Updated();
    /// A setting was picked and recorded: "Float32MLE at 300022 (the field showed 21.5)".
    void Picked(const QString& correction);

private:
    void StartRead();
    void TakeRead(NeighbourRead read);
    void Join();

    ShouldReadTarget target_;
    std::optional<CandidateTracker> tracker_;
    QString state_;
    double lastSearchMs_ = 0;
    int pass_ = 1;            ///< the pass whose words the next search takes
    bool reading_ = false;    ///< a read is under way
    bool readAgain_ = false;  ///< a pass came while it was
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

}  // namespace zorvan
