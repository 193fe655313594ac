// Checking exports off the window's thread, so the window answers while a plant's exports are checked.
#include "background_check.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <QMetaObject>

#include "conversion/export_document.h"
#include "conversion/export_walk.h"
#include "conversion/tag_order.h"

namespace zorvan {

// Counts only the variables whose tag place is set, since a variable that makes no tag holds an
// empty optional.
std::size_t ExportFindings::TagCount() const {
    return static_cast<std::size_t>(
        std::count_if(tagOfVariable.begin(), tagOfVariable.end(), [](const auto& tag) { return tag.has_value(); }));
}

// If ExportDocument throws, CheckExport loads the export again only to word the failure, so loaded
// stays false and the tag places and slave id stay empty.
ExportFindings FindExportFindings(const std::string& exportPath, const Separators& separators, std::stop_token stop) {
    ExportFindings findings{exportPath, false, {}, {}, {}};
    std::unique_ptr<ExportDocument> document;
    try {
        document = std::make_unique<ExportDocument>(exportPath);
    } catch (const std::exception&) {
        // CheckExport words the load failure as --check does.
        findings.report = CheckExport(exportPath, separators);
        return findings;
    }
    findings.loaded = true;
    findings.report = CheckDocument(*document, separators, stop);
    // Once stopped, the tag places and slave id are skipped because the receiver drops these
    // findings anyway.
    if (stop.stop_requested()) return findings;
    findings.tagOfVariable = TagOfEachVariable(*document);
    findings.slaveId = DeviceSlaveId(*document);
    return findings;
}

// worker_ is the last member declared, so the mutex, queue and flags exist before the thread
// enters Work.
BackgroundChecks::BackgroundChecks(QObject* parent) : QObject(parent), worker_([this] { Work(); }) {}

// Setting stopping_ under the lock makes Work return at its next wait, and the request_stop ends a
// check under way early; the join must come before the members go.
BackgroundChecks::~BackgroundChecks() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.clear();
        runningStop_.request_stop();
    }
    wake_.notify_one();
    worker_.join();
}

BackgroundChecks::Key BackgroundChecks::Start(std::string exportPath, Separators separators) {
    // Keys start at 1, so 0 in running_ means no check is under way.
    const Key key = ++lastKey_;
    waiting_.insert(key);
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back(Request{key, std::move(exportPath), std::move(separators)});
    }
    wake_.notify_one();
    return key;
}

void BackgroundChecks::Cancel(Key key) {
    // A key already delivered or cancelled returns here without taking the lock.
    if (waiting_.erase(key) == 0) return;
    const std::lock_guard lock(mutex_);
    // Only the check under way is stopped, and only when it is this key; a queued one is simply
    // erased.
    if (running_ == key) runningStop_.request_stop();
    std::erase_if(pending_, [key](const Request& request) { return request.key == key; });
}

void BackgroundChecks::Work() {
    // Freeing the findings of a large abandoned check takes a while: it waits
    // until no check is asked for, so that the next one reports first.
    std::vector<std::shared_ptr<ExportFindings>> abandoned;
    for (;;) {
        Request request;
        std::stop_token stop;
        {
            std::unique_lock lock(mutex_);
            running_ = 0;
            // With findings parked, the wait is skipped: if nothing is queued they are freed, and
            // otherwise the next request runs first, so with A cancelled and B queued, B reports
            // before A's findings are freed.
            if (abandoned.empty()) wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            if (pending_.empty()) {
                lock.unlock();
                abandoned.clear();
                continue;
            }
            request = std::move(pending_.front());
            pending_.pop_front();
            running_ = request.key;
            // A fresh stop_source ensures that a stop asked for an earlier check does not reach
            // this one.
            runningStop_ = std::stop_source();
            stop = runningStop_.get_token();
        }
        auto findings =
            std::make_shared<ExportFindings>(FindExportFindings(request.exportPath, request.separators, stop));
        if (stop.stop_requested()) {
            abandoned.push_back(std::move(findings));
            continue;
        }
        // Runs on this object's thread; the destructor joins this thread
        // before the object goes, and a call still queued goes with it.
        QMetaObject::invokeMethod(
            this, [this, key = request.key, findings] { Deliver(key, *findings); }, Qt::QueuedConnection);
    }
}

void BackgroundChecks::Deliver(Key key, ExportFindings& findings) {
    // Findings of a key cancelled after the thread queued this call are dropped here.
    if (waiting_.erase(key) == 0) return;
    emit Finished(key, findings);
}

BackgroundCheck::BackgroundCheck(QObject* parent) : QObject(parent) {
    connect(&checks_, &BackgroundChecks::Finished, this, [this](BackgroundChecks::Key key, ExportFindings& findings) {
        // Findings of a key other than the last one started are ignored, and resetting last_ makes
        // IsBusy false.
        if (key != last_) return;
        last_.reset();
        emit Finished(findings);
    });
}

void BackgroundCheck::Start(std::string exportPath, Separators separators) {
    // The earlier check is cancelled first so that it never reports.
    if (last_) checks_.Cancel(*last_);
    last_ = checks_.Start(std::move(exportPath), std::move(separators));
}

void BackgroundCheck::Cancel() {
    if (last_) checks_.Cancel(*last_);
    last_.reset();
}

}  // namespace zorvan
