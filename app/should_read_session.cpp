// "It should read…": the search behind the dialog, reading off the window's thread and recording the pick.
#include "should_read_session.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include "plant/tag_corrections.h"

namespace zorvan {

ShouldReadSession::ShouldReadSession(ShouldReadTarget target, QObject* parent)
    : QObject(parent), target_(std::move(target)) {}

// The stop flag lets a read under way end early, since the worker's stop callback reads it; the
// join then keeps the worker from outliving the session it captured as `this`.
ShouldReadSession::~ShouldReadSession() {
    stop_ = true;
    Join();
}

void ShouldReadSession::Join() {
    // Only a started, not yet joined thread is joined; StartRead calls this before assigning a new
    // thread, because assigning to a joinable std::thread ends the program.
    if (worker_.joinable()) worker_.join();
}

bool ShouldReadSession::Expect(const QString& typed) {
    const auto expected = ReadExpectedValue(typed.toStdString(), target_.decimalSeparator);
    if (!expected) {
        state_ = QStringLiteral("\"%1\" is no value: type a number (with a point or \"%2\") or on/off.")
                     .arg(typed, QString::fromStdString(target_.decimalSeparator));
        emit Updated();
        return false;
    }
    // A new expected value replaces the tracker, so the candidates of an earlier search are
    // dropped rather than narrowed.
    tracker_.emplace(Tag(), *expected);
    // Only one request runs at a time: while a read is under way the new value waits in
    // readAgain_, and TakeRead starts the next read when this one ends.
    if (reading_) {
        readAgain_ = true;
    } else {
        StartRead();
    }
    emit Updated();
    return true;
}

void ShouldReadSession::PassRead(int pass) {
    // The pass is kept even before the first search, so the first read takes the latest pass; with
    // no tracker there is nothing to follow yet.
    pass_ = pass;
    if (!tracker_) return;
    if (reading_) {
        readAgain_ = true;
        return;
    }
    StartRead();
}

void ShouldReadSession::StartRead() {
    // By now any earlier worker has posted its result and is returning, so this join waits at most
    // for it to end.
    Join();
    reading_ = true;
    readAgain_ = false;
    state_ =
        QStringLiteral("Reading the registers around %1\u2026").arg(QString::fromStdString(TagRegisterLabel(Tag())));
    // The read waits for the device; the window does not.
    QPointer<ShouldReadSession> self(this);
    // The lambda takes its own copies of the device, tag, readers and unit id, so the worker never
    // touches target_; `this` is used only for stop_.
    worker_ = std::thread([this, self, device = target_.device, tag = Tag(), readers = target_.readers,
                           unitId = target_.unitId] {
        NeighbourRead read =
            ReadAroundTag(device, tag, device.address.value_or(""), readers, unitId, [this] { return stop_.load(); });
        // A read stopped by the destructor posts nothing back to the session being destroyed.
        if (stop_) return;
        // The queued call runs TakeRead on the session's own thread, the window's; the QPointer
        // skips it if the session is gone by then.
        QMetaObject::invokeMethod(
            this,
            [self, read = std::move(read)]() mutable {
                if (self) self->TakeRead(std::move(read));
            },
            Qt::QueuedConnection);
    });
}

void ShouldReadSession::TakeRead(NeighbourRead read) {
    reading_ = false;
    if (read.error) {
        state_ = QStringLiteral("The registers around %1 could not be read: %2")
                     .arg(QString::fromStdString(TagRegisterLabel(Tag())), QString::fromStdString(*read.error));
    } else if (tracker_) {
        const auto started = std::chrono::steady_clock::now();
        tracker_->Update(pass_, read.window);
        // The time covers only the tracker's Update, not the read before it.
        lastSearchMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const auto& candidates = tracker_->Candidates();
        const QString words = QString::fromStdString(WindowWordsText(read.window.kind, read.window.words));
        // For example, three candidates at pass 4 give "3 settings give 21.5 (pass 4; read … from
        // …)"; with none, the tracker's own nothing-matches text is shown.
        state_ =
            candidates.empty()
                ? QString::fromStdString(tracker_->LastSearch().nothingMatches)
                : QStringLiteral("%1 %2 %3 (pass %4; read %5 from %6).")
                      .arg(candidates.size())
                      .arg(candidates.size() == 1 ? QStringLiteral("setting gives") : QStringLiteral("settings give"))
                      .arg(QString::fromStdString(tracker_->Expected().text))
                      .arg(pass_)
                      .arg(words, QString::fromStdString(RegisterLabel(read.window.kind, read.window.first)));
    }
    // A pass or a new value that came during the read starts another one, taking the latest pass_.
    if (readAgain_) StartRead();
    emit Updated();
}

QString ShouldReadSession::Pick(std::size_t index) {
    if (!tracker_ || index >= tracker_->Candidates().size()) return QStringLiteral("Pick a setting first.");
    if (!target_.exportPath) {
        return QStringLiteral("Not recorded: a correction is kept beside an export; read the device's export.");
    }
    const ValueCandidate& candidate = tracker_->Candidates()[index].candidate;
    std::string change;
    // The changes are joined with "; ", so {"a", "b"} gives "a; b"; with none the correction says
    // "as the export has it".
    for (const auto& part : candidate.changes) change += (change.empty() ? "" : "; ") + part;
    TagCorrection correction{Device().name.value_or(""),
                             Tag().identity.name.value_or(""),
                             candidate.type,
                             std::to_string(candidate.address),
                             change.empty() ? "as the export has it" : change,
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                             tracker_->Expected().text};
    const std::string path = CorrectionsPath(*target_.exportPath);
    // The file is read, changed and written again; a CorrectionsError at any of these steps
    // returns its message, and Picked is not emitted.
    try {
        std::vector<TagCorrection> corrections = ReadCorrections(path);
        RecordCorrection(corrections, std::move(correction));
        WriteCorrections(path, corrections);
    } catch (const CorrectionsError& failure) {
        return QStringLiteral("Not recorded: %1").arg(QString::fromUtf8(failure.what()));
    }
    emit Picked(QStringLiteral("%1 at %2 (the field showed %3)")
                    .arg(QString::fromStdString(candidate.type),
                         QString::fromStdString(RegisterLabel(candidate.kind, candidate.address)),
                         QString::fromStdString(tracker_->Expected().text)));
    return QStringLiteral("Recorded in %1: the next Convert writes \"%2\" as %3 at %4.")
        .arg(QFileInfo(QString::fromStdString(path)).fileName(),
             QString::fromStdString(Tag().identity.name.value_or("")), QString::fromStdString(candidate.type),
             QString::fromStdString(RegisterLabel(candidate.kind, candidate.address)));
}

}  // namespace zorvan
