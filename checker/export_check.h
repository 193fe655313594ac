// Checking an export as --check does: every error and warning, without converting it.
#pragma once

#include <stop_token>
#include <string>

#include "checker/findings.h"
#include "conversion/separators.h"

namespace zorvan {

class ExportDocument;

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

}  // namespace zorvan
