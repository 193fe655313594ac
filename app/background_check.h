// Checking exports off the window's thread, so the window answers while a plant's exports are checked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <QObject>

#include "checker/export_check.h"
#include "conversion/separators.h"

namespace zorvan {

/// What checking one export found, with what the findings' variables make.
struct ExportFindings {
    std::string exportPath;
    bool loaded = false;  ///< whether the export loaded
    CheckReport report;
    /// For each variable, the place among the import file's tags of the tag
    /// it makes (empty when the export does not load).
    std::vector<std::optional<std::size_t>> tagOfVariable;
    /// The slave id a conversion gives the device (DeviceSlaveId); empty
    /// when the export does not load or makes no device record.
    std::string slaveId;

    /// How many tags a conversion of the export makes.
    std::size_t TagCount() const;
};

/// The check of `zorvan-convert --check` on the export at `exportPath`, with
/// `separators`: an export that does not load is one error finding. Once
/// `stop` is asked to stop, the check ends early with findings cut short,
/// which whoever asked drops.
ExportFindings FindExportFindings(const std::string& exportPath, const Separators& separators,
                                  std::stop_token stop = {});

/// Checks exports one after another on a thread of its own, so that the
/// window keeps answering while a plant's exports are checked. Each check is
/// known by the key Start gives it; one cancelled reports nothing, and is
/// abandoned where it stands when it is under way.
class BackgroundChecks final : public QObject {
    Q_OBJECT
public:
    /// What Start gives to tell its check's findings from the others'.
    using Key = std::uint64_t;

    explicit BackgroundChecks(QObject* parent = nullptr);
    /// Abandons the checks asked for and waits for the thread to end.
    ~BackgroundChecks() override;

    /// Queues the check of the export at `exportPath` after those asked for
    /// earlier; its findings arrive by `Finished` on this object's thread.
    Key Start(std::string exportPath, Separators separators);

    /// Abandons the check of `key`, queued or under way: it reports nothing.
    /// Returns at once.
    void Cancel(Key key);

signals:
    /// The findings of the check of `key`; a receiver may take them (move
    /// from them).
    void Finished(zorvan::BackgroundChecks::Key key, zorvan::ExportFindings& findings);

private:
    struct Request {
        Key key = 0;
        std::string exportPath;
        Separators separators;
    };

    void Work();
    void Deliver(Key key, ExportFindings& findings);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> pending_;   ///< asked for, not yet taken by the thread
    Key running_ = 0;               ///< the key of the check under way; 0 for none
    std::stop_source runningStop_;  ///< stops the check under way
    bool stopping_ = false;
    Key lastKey_ = 0;  ///< (window's thread only)
    std::unordered_set<Key>
        waiting_;  ///< keys asked for that have not reported nor been cancelled (window's thread only)
    std::thread worker_;
};

/// Checks one export at a time off the window's thread: only the last check
/// asked for reports; one asked for earlier is abandoned where it stands.
class BackgroundCheck final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundCheck(QObject* parent = nullptr);

    /// Checks the export at `exportPath`; the findings arrive by `Finished`
    /// on this object's thread. A check asked for earlier is abandoned and
    /// reports nothing.
    void Start(std::string exportPath, Separators separators);

    /// Abandons the check asked for last: it reports nothing.
    void Cancel();

    /// Whether a check was asked for and has not reported yet.
    bool IsBusy() const { return last_.has_value(); }

signals:
    /// The findings of the check asked for last; a receiver may take them
    /// (move from them), as the window's list does.
    void Finished(zorvan::ExportFindings& findings);

private:
    BackgroundChecks checks_;
    std::optional<BackgroundChecks::Key> last_;
};

}  // namespace zorvan
