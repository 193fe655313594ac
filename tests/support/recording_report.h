// A conversion made for tests: a report that records, scripted ids and a fixed clock.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/convert_export.h"

namespace zorvan::testing {

/// Records everything a run reports, in order, as "kind: text" entries:
/// "path: ...", "message: ...", "detail: ...", "file: <the file's text>",
/// "no file: ".
class RecordingReport : public ConversionReport {
public:
    void OutputPathNamed(std::string_view path) override { Record("path", path); }
    void ShowMessage(std::string_view text) override { Record("message", text); }
    void FailureDetail(std::string_view detail) override { Record("detail", detail); }
    bool ShowsOutputFile() const override { return true; }
    void ShowOutputFile(std::string fileText) override { Record("file", fileText); }
    void ShowNoOutputFile() override { Record("no file", {}); }

    /// The recorded entries of one kind, in order.
    std::vector<std::string> Of(std::string_view kind) const {
        std::vector<std::string> found;
        const std::string prefix = std::string(kind) + ": ";
        for (const auto& entry : events) {
            if (entry.starts_with(prefix)) found.push_back(entry.substr(prefix.size()));
        }
        return found;
    }

    std::vector<std::string> events;

private:
    void Record(std::string_view kind, std::string_view text) {
        events.push_back(std::string(kind) + ": " + std::string(text));
    }
};

/// Hands out the given identifiers in turn, then "ffffffff-ffff0000", "...0001", ...
class ScriptedIds : public IdSource {
public:
    explicit ScriptedIds(std::vector<std::string> ids = {}) : ids_(std::move(ids)) {}
    std::string NextShortId() override {
        if (next_ < ids_.size()) return ids_[next_++];
        char fallback[24];
        std::snprintf(fallback, sizeof fallback, "ffffffff-ffff%04zx", extra_++);
        return fallback;
    }
    std::size_t Drawn() const { return next_ + extra_; }

private:
    std::vector<std::string> ids_;
    std::size_t next_ = 0;
    std::size_t extra_ = 0;
};

/// Always tells the same minute.
class FixedClock : public Clock {
public:
    explicit FixedClock(LocalMinute minute = {2024, 6, 15, 14, 30}) : minute_(minute) {}
    LocalMinute Now() const override { return minute_; }

private:
    LocalMinute minute_;
};

/// What a conversion depends on, made for a test: the given identifiers
/// handed out in turn, a fixed minute, the given separators, and a report
/// that records.
struct ScriptedConversion {
    explicit ScriptedConversion(std::vector<std::string> idList = {}, Separators separatorsUsed = {})
        : ids(std::move(idList)), separators(std::move(separatorsUsed)) {}

    ConversionEnvironment Environment() { return {ids, clock, separators}; }
    /// ConvertExport of `inputs` here, with `step` applied to the built device tree when given.
    ConversionOutcome Convert(const ConversionInputs& inputs, DeviceTreeStep* step = nullptr) {
        return ConvertExport(inputs, Environment(), report, step);
    }

    ScriptedIds ids;
    FixedClock clock;
    Separators separators;
    RecordingReport report;
};

}  // namespace zorvan::testing
