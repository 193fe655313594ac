// Loading the file that Read device reads off the window's thread, so a large export does not freeze it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "conversion/separators.h"
#include "plant/device_list.h"
#include "probe/probe_source.h"

namespace zorvan {

/// What loading the file of a Read device gave: its devices, or why there
/// are none, in the words of the Readings line.
struct LoadedProbeSource {
    std::string path;                   ///< the file loaded
    std::optional<ProbeSource> source;  ///< none when nothing can be read
    QString failure;                    ///< why not: "Nothing to read: Error! variables[0] ..."
    bool plant = false;                 ///< the rows of a device list, each device at its row's address
};

/// Loads the file of a Read device (LoadProbeSource: an import file as it
/// stands, or an export converted in memory) off the window's thread, so
/// that the window answers while a large export loads. Only the last load
/// asked for reports, on the window's thread; one abandoned, or still going
/// when this object goes, reports nothing, does not hold it up and stops at
/// its next step. The load's thread is the innermost BackgroundThreads'
/// (the one main holds); without one the load reports why it cannot start.
class ProbeSourceLoad final : public QObject {
    Q_OBJECT
public:
    explicit ProbeSourceLoad(QObject* parent = nullptr);
    /// Abandons a load still going.
    ~ProbeSourceLoad() override;

    /// Loads `path` as Read device does, with the IP address and device name
    /// a conversion would take; an earlier load still going is abandoned.
    void Start(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
               const Separators& separators);

    /// Loads the exports of a plant's `rows` as `zorvan-convert --devices
    /// LIST --probe` does (LoadPlantSource), each row's failure one of the
    /// source's unconverted variables; `listName` names the plant.
    void StartPlant(std::vector<DeviceRow> rows, const std::string& listName, const Separators& separators);

    /// Abandons the load going on, if any: Loaded does not follow.
    void Abandon();

    /// Whether a load asked for has not reported yet.
    bool IsBusy() const { return state_ != nullptr; }

signals:
    /// The last load asked for has ended; the receiver may take what it holds.
    void Loaded(zorvan::LoadedProbeSource& loaded);

private:
    struct State;
    /// Runs `load` off the window's thread, filling `loaded` and stopping
    /// where its check says so; Loaded reports what it gives.
    void Run(LoadedProbeSource loaded, std::function<void(LoadedProbeSource&, const LoadStopCheck&)> load);
    /// Has Loaded tell `loaded` on the window's thread, unless the load of
    /// `state` has been abandoned by then.
    static void Report(const std::shared_ptr<State>& state, LoadedProbeSource loaded);

    std::shared_ptr<State> state_;
};

}  // namespace zorvan
