#include "background_check.h"

#include <exception>
#include <memory>
#include <utility>

#include <QMetaObject>

#include "conversion/export_document.h"
#include "conversion/tag_order.h"

namespace zorvan {

ExportFindings FindExportFindings(const std::string& exportPath, const Separators& separators, std::stop_token stop) {
    ExportFindings findings{exportPath, {}, {}};
    std::unique_ptr<ExportDocument> document;
    try {
        document = std::make_unique<ExportDocument>(exportPath);
    } catch (const std::exception&) {
        // CheckExport words the load failure as --check does.
        findings.report = CheckExport(exportPath, separators);
        return findings;
    }
    findings.report = CheckDocument(*document, separators, stop);
    if (stop.stop_requested()) return findings;
    findings.tagOfVariable = TagOfEachVariable(*document);
    return findings;
}

BackgroundCheck::BackgroundCheck(QObject* parent) : QObject(parent), worker_([this] { Work(); }) {}

BackgroundCheck::~BackgroundCheck() {
    lastStop_.request_stop();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    worker_.join();
}

void BackgroundCheck::Start(std::string exportPath, Separators separators) {
    busy_ = true;
    lastStop_.request_stop();
    lastStop_ = std::stop_source();
    {
        const std::lock_guard lock(mutex_);
        pending_ = Request{std::move(exportPath), std::move(separators), ++lastNumber_, lastStop_.get_token()};
    }
    wake_.notify_one();
}

void BackgroundCheck::Cancel() {
    ++lastNumber_;
    busy_ = false;
    lastStop_.request_stop();
    const std::lock_guard lock(mutex_);
    pending_.reset();
}

void BackgroundCheck::Work() {
    // Freeing the findings of a large abandoned check takes a while: it waits
    // until no check is asked for, so that the next one reports first.
    std::shared_ptr<ExportFindings> abandoned;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            if (!abandoned) wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            if (!pending_) {
                lock.unlock();
                abandoned.reset();
                continue;
            }
            request = std::move(*pending_);
            pending_.reset();
        }
        auto findings =
            std::make_shared<ExportFindings>(FindExportFindings(request.exportPath, request.separators, request.stop));
        if (request.stop.stop_requested()) {
            abandoned = std::move(findings);  // a later check, or none, reports
            continue;
        }
        // Runs on this object's thread; the destructor joins this thread
        // before the object goes, and a call still queued goes with it.
        QMetaObject::invokeMethod(
            this, [this, number = request.number, findings] { Deliver(number, *findings); }, Qt::QueuedConnection);
    }
}

void BackgroundCheck::Deliver(std::uint64_t number, ExportFindings& findings) {
    if (number != lastNumber_) return;
    busy_ = false;
    emit Finished(findings);
}

}  // namespace zorvan
