// What a check finds, and its lines, counts and JSON as --check prints them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zorvan {

enum class FindingSeverity { Error, Warning };

/// One problem that checking an export found. Errors are what makes the
/// conversion write nothing; warnings are what the conversion lets through
/// but the SCADA is likely to mind.
struct CheckFinding {
    FindingSeverity severity = FindingSeverity::Error;
    std::string place;                    ///< "export", "variables[2]" or `variables[1] "TankLevel"`
    std::optional<std::size_t> position;  ///< index in "variables"; none for the export as a whole
    std::optional<std::string> variable;  ///< the variable's "variable" text, when it is a string
    std::string member;                   ///< the member concerned ("modbusAddress", ...); empty for none
    std::optional<std::string> value;     ///< that member's string value; none when missing or not a string
    std::string message;                  ///< what is wrong, e.g. `modbusAddress "n/a" is not a number`
};

/// Everything checking one export found, in the order of the document.
struct CheckReport {
    std::size_t variables = 0;  ///< elements of the "variables" array; the tags of an import file
    bool importFile = false;    ///< the file checked is a device-import file, not an export
    std::vector<CheckFinding> findings;

    std::size_t Errors() const;
    std::size_t Warnings() const;
};

/// "error: <place>: <message>" or "warning: <place>: <message>".
std::string FindingLine(const CheckFinding& finding);

/// "N variables, E errors, W warnings"; "N tags, ..." for an import file.
std::string CountsLine(const CheckReport& report);

/// The findings as a JSON array, one object per line, with the members
/// severity, place, position, variable, member, value and message (null
/// where a finding has none). Ends with a line break.
std::string FindingsJson(const CheckReport& report);

}  // namespace zorvan
