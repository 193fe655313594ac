// What a check finds, and its lines, counts and JSON as --check prints them.
#include "findings.h"

#include "json/json_text.h"

namespace zorvan {
namespace {

// Writes the text as a quoted JSON string, or the bare literal null when there is none, so
// FindingsJson can print absent values as null.
void AppendOptionalString(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

}  // namespace

// Scans every finding on each call rather than keeping a count, and Warnings builds on it.
std::size_t CheckReport::Errors() const {
    std::size_t errors = 0;
    for (const auto& finding : findings) errors += finding.severity == FindingSeverity::Error ? 1 : 0;
    return errors;
}

// Any finding that is not an error is a warning, since severity has only these two values; for
// example, 5 findings with 2 errors give 3 warnings.
std::size_t CheckReport::Warnings() const { return findings.size() - Errors(); }

std::string FindingLine(const CheckFinding& finding) {
    const std::string_view severity = finding.severity == FindingSeverity::Error ? "error" : "warning";
    return std::string(severity) + ": " + finding.place + ": " + finding.message;
}

// importFile picks the noun, for example "12 tags, 0 errors, 3 warnings" for a device-import file.
std::string CountsLine(const CheckReport& report) {
    return std::to_string(report.variables) + (report.importFile ? " tags, " : " variables, ") +
           std::to_string(report.Errors()) + " errors, " + std::to_string(report.Warnings()) + " warnings";
}

std::string FindingsJson(const CheckReport& report) {
    // With no findings, the output is "[]" on a single line instead of the two bracket lines.
    if (report.findings.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const CheckFinding& finding = report.findings[i];
        out += "{\"severity\":";
        AppendJsonString(out, finding.severity == FindingSeverity::Error ? "error" : "warning");
        out += ",\"place\":";
        AppendJsonString(out, finding.place);
        out += ",\"position\":";
        out += finding.position ? std::to_string(*finding.position) : "null";
        out += ",\"variable\":";
        AppendOptionalString(out, finding.variable);
        out += ",\"member\":";
        // An empty member is printed as null, the same as a missing one.
        AppendOptionalString(out, finding.member.empty() ? std::nullopt : std::optional<std::string>(finding.member));
        out += ",\"value\":";
        AppendOptionalString(out, finding.value);
        out += ",\"message\":";
        AppendJsonString(out, finding.message);
        // A comma follows every object but the last, so the array stays valid JSON with one object
        // per line.
        out += i + 1 < report.findings.size() ? "},\n" : "}\n";
    }
    out += "]\n";
    return out;
}

}  // namespace zorvan
