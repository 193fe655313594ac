// Loading the file that Read device reads off the window's thread, so a large export does not freeze it.
#include "probe_source_load.h"

#include <atomic>
#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include "platform/background_thread.h"
#include "probe/plant_source.h"
#include "run_messages_line.h"

namespace zorvan {

/// What the window and one load's thread share: the window may go, or ask
/// for another load, while the thread still converts.
struct ProbeSourceLoad::State {
    std::mutex mutex;
    QPointer<ProbeSourceLoad> owner;  ///< null once the load is abandoned
    std::atomic<bool> abandoned{false};
};

ProbeSourceLoad::ProbeSourceLoad(QObject* parent) : QObject(parent) {}

ProbeSourceLoad::~ProbeSourceLoad() { Abandon(); }

void ProbeSourceLoad::Abandon() {
    if (!state_) return;
    state_->abandoned = true;
    const std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    state_.reset();
}

void ProbeSourceLoad::Start(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
                            const Separators& separators) {
    Run({path, std::nullopt, {}},
        [path, ipAddress, deviceName, separators](LoadedProbeSource& loaded, const LoadStopCheck& stop) {
            // The conversion's messages, each "Error!" followed by what failed, as the command line shows them.
            RunMessagesLine said;
            const ConversionMessages heard{[&](std::string_view message) { said.Message(message); },
                                           [&](std::string_view failed) { said.FailureDetail(failed); }};
            try {
                loaded.source = LoadProbeSource(path, ipAddress, deviceName, separators, heard, stop);
            } catch (const ProbeSourceError& failure) {
                if (!failure.ConversionSaidWhy()) said.Add(QString::fromUtf8(failure.what()));
                loaded.failure = QStringLiteral("Nothing to read: ") + said.Joined();
            } catch (const std::exception& failure) {
                loaded.failure = QStringLiteral("Nothing to read: ") + QString::fromUtf8(failure.what());
            }
        });
}

void ProbeSourceLoad::StartPlant(std::vector<DeviceRow> rows, const std::string& listName,
                                 const Separators& separators) {
    Run({listName, std::nullopt, {}, true},
        [rows = std::move(rows), listName, separators](LoadedProbeSource& loaded, const LoadStopCheck& stop) {
            try {
                PlantSource plant = LoadPlantSource(rows, listName, separators, stop);
                if (plant.devices.empty()) {
                    QStringList lines;
                    for (const auto& line : plant.lines) lines << QString::fromStdString(line);
                    loaded.failure = QStringLiteral("Nothing to read: ") + lines.join(QStringLiteral("; "));
                } else {
                    loaded.source = ProbeSource{std::move(plant.devices), true, std::move(plant.lines)};
                }
            } catch (const std::exception& failure) {
                loaded.failure = QStringLiteral("Nothing to read: ") + QString::fromUtf8(failure.what());
            }
        });
}

void ProbeSourceLoad::Run(LoadedProbeSource loaded,
                          std::function<void(LoadedProbeSource&, const LoadStopCheck&)> load) {
    Abandon();
    auto state = std::make_shared<State>();
    state->owner = this;
    state_ = state;
    // The window does not wait for the thread, to close or to load another
    // file: the load stops at its next step once abandoned, and the program's
    // end waits for it a while (BackgroundThreads::Finish).
    try {
        StartBackgroundThread([state, loaded, load = std::move(load)](const std::atomic<bool>& programEnding) mutable {
            load(loaded, [&] { return state->abandoned.load() || programEnding.load(); });
            Report(state, std::move(loaded));
        });
    } catch (const std::exception& failure) {
        loaded.failure = QStringLiteral("Nothing to read: ") + QString::fromUtf8(failure.what());
        Report(state, std::move(loaded));
    }
}

void ProbeSourceLoad::Report(const std::shared_ptr<State>& state, LoadedProbeSource loaded) {
    const std::lock_guard lock(state->mutex);
    if (state->owner.isNull()) return;
    // Queued to the owner: dropped with it should it go first.
    QMetaObject::invokeMethod(
        state->owner.data(),
        [state, loaded = std::move(loaded)]() mutable {
            ProbeSourceLoad* owner = state->owner.data();
            if (owner == nullptr || owner->state_ != state) return;
            owner->state_.reset();
            emit owner->Loaded(loaded);
        },
        Qt::QueuedConnection);
}

}  // namespace zorvan
