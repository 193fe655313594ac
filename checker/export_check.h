#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "scada/scada_types.h"
#include "conversion/separators.h"

namespace zorvan {

class ExportDocument;

enum class FindingSeverity { Error, Warning };

/// One problem that checking an export found. Errors are what makes the
/// conversion write nothing; warnings are what the conversion lets through
/// but the SCADA is likely to mind.
struct CheckFinding {
    FindingSeverity severity = FindingSeverity::Error;
    std::string place;                     ///< "export", "variables[2]" or `variables[1] "TankLevel"`
    std::optional<std::size_t> position;   ///< index in "variables"; none for the export as a whole
    std::optional<std::string> variable;   ///< the variable's "variable" text, when it is a string
    std::string member;                    ///< the member concerned ("modbusAddress", ...); empty for none
    std::optional<std::string> value;      ///< that member's string value; none when missing or not a string
    std::string message;                   ///< what is wrong, e.g. `modbusAddress "n/a" is not a number`
};

/// Everything checking one export found, in the order of the document.
struct CheckReport {
    std::size_t variables = 0;  ///< elements of the "variables" array; the tags of an import file
    bool importFile = false;    ///< the file checked is a device-import file, not an export
    std::vector<CheckFinding> findings;

    std::size_t Errors() const;
    std::size_t Warnings() const;
};

/// Runs every variable of the export at `exportPath` through the field rules
/// without stopping at a failure, and collects errors (load failure, failing
/// field rules, nothing importable) and warnings (type, register type,
/// address range, shared addresses and names, variables without a
/// recognised key, the "modbusSlave" member). Writes nothing.
CheckReport CheckExport(const std::string& exportPath, const Separators& separators);

/// CheckExport of an export already loaded. A device-import file (ours or
/// the SCADA's device export) is checked as one: CheckImportDevices. Once
/// `stop` is asked to stop, the check ends before the next variable (or
/// tag), and the report holds what was found so far: whoever asked drops it.
CheckReport CheckDocument(const ExportDocument& document, const Separators& separators, std::stop_token stop = {});

/// "error: <place>: <message>" or "warning: <place>: <message>".
std::string FindingLine(const CheckFinding& finding);

/// "N variables, E errors, W warnings"; "N tags, ..." for an import file.
std::string CountsLine(const CheckReport& report);

/// The findings as a JSON array, one object per line, with the members
/// severity, place, position, variable, member, value and message (null
/// where a finding has none). Ends with a line break.
std::string FindingsJson(const CheckReport& report);

}  // namespace zorvan
