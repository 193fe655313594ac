// Loading the file that Read device reads off the window's thread, so a large export does not freeze it.
#include "probe_source_load.h"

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
};

ProbeSourceLoad::ProbeSourceLoad(QObject* parent) : QObject(parent) {}

ProbeSourceLoad::~ProbeSourceLoad() { Abandon(); }

void ProbeSourceLoad::Abandon() {
    if (!state_) return;
    const std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    state_.reset();
}

void ProbeSourceLoad::Start(const std::string& path, const std::string& ipAddress, const std::string& deviceName,
                            const Separators& separators) {
    Run([path, ipAddress, deviceName, separators] {
        LoadedProbeSource loaded{path, std::nullopt, {}};
        // The conversion's messages, each "Error!" followed by what failed, as the command line shows them.
        RunMessagesLine said;
        const ConversionMessages heard{[&](std::string_view message) { said.Message(message); },
                                       [&](std::string_view failed) { said.FailureDetail(failed); }};
        try {
            loaded.source = LoadProbeSource(path, ipAddress, deviceName, separators, heard);
        } catch (const ProbeSourceError& failure) {
            if (!failure.ConversionSaidWhy()) said.Add(QString::fromUtf8(failure.what()));
            loaded.failure = QStringLiteral("Nothing to read: ") + said.Joined();
        } catch (const std::exception& failure) {
            loaded.failure = QStringLiteral("Nothing to read: ") + QString::fromUtf8(failure.what());
        }
        return loaded;
    });
}

void ProbeSourceLoad::StartPlant(std::vector<DeviceRow> rows, const std::string& listName,
                                 const Separators& separators) {
    Run([rows = std::move(rows), listName, separators] {
        LoadedProbeSource loaded{listName, std::nullopt, {}};
        loaded.plant = true;
        try {
            PlantSource plant = LoadPlantSource(rows, listName, separators);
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
        return loaded;
    });
}

void ProbeSourceLoad::Run(std::function<LoadedProbeSource()> load) {
    Abandon();
    auto state = std::make_shared<State>();
    state->owner = this;
    state_ = state;
    // No one waits for the thread: a conversion cannot be cut short, and the
    // window must not wait for it to close or to load another file. It is
    // joined when the program ends.
    StartBackgroundThread([state, load = std::move(load)] {
        LoadedProbeSource loaded = load();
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
    });
}

}  // namespace zorvan
