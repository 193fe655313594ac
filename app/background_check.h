#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "checker/export_check.h"
#include "conversion/separators.h"

namespace zorvan {

/// What checking one export found, with what the findings' variables make.
struct ExportFindings {
    std::string exportPath;
    CheckReport report;
    /// For each variable, the place among the import file's tags of the tag
    /// it makes (empty when the export does not load).
    std::vector<std::optional<std::size_t>> tagOfVariable;
};

/// The check of `zorvan-convert --check` on the export at `exportPath`, with
/// `separators`: an export that does not load is one error finding. Once
/// `stop` is asked to stop, the check ends early with findings cut short,
/// which whoever asked drops.
ExportFindings FindExportFindings(const std::string& exportPath, const Separators& separators,
                                  std::stop_token stop = {});

/// Checks exports on a thread of its own, so that the window keeps answering
/// while a large export is checked. Only the last check asked for reports;
/// one asked for earlier is abandoned where it stands.
class BackgroundCheck final : public QObject {
    Q_OBJECT
public:
    explicit BackgroundCheck(QObject* parent = nullptr);
    /// Abandons a check under way and waits for its thread to end.
    ~BackgroundCheck() override;

    /// Checks the export at `exportPath`; the findings arrive by `Finished`
    /// on this object's thread. A check asked for earlier is abandoned and
    /// reports nothing.
    void Start(std::string exportPath, Separators separators);

    /// Abandons the check asked for last: it reports nothing.
    void Cancel();

    /// Whether a check was asked for and has not reported yet.
    bool IsBusy() const { return busy_; }

signals:
    /// The findings of the check asked for last; a receiver may take them
    /// (move from them), as the window's list does.
    void Finished(zorvan::ExportFindings& findings);

private:
    struct Request {
        std::string exportPath;
        Separators separators;
        std::uint64_t number = 0;
        std::stop_token stop;
    };

    void Work();
    void Deliver(std::uint64_t number, ExportFindings& findings);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;  ///< asked for, not yet taken by the thread
    bool stopping_ = false;
    std::uint64_t lastNumber_ = 0;  ///< of the check asked for last (window's thread only)
    std::stop_source lastStop_;     ///< stops the check asked for last (window's thread only)
    bool busy_ = false;
    std::thread worker_;
};

}  // namespace zorvan
