// A SCADA device export whose tags show the SCADA's reading rules, and the words its device holds.
#pragma once

#include <string>

#include "tests/support/modbus_test_server.h"

namespace zorvan::testing {

/// Puts into `server` the words of ScadaRulesImport's tags: a Float32 that
/// two tags share, values for a divisor, a linear scale and a format, a
/// register with bit 0 alone set for a Bool, and a tag with a read script.
void HoldScadaRulesWords(ModbusTestServer& server);

/// A SCADA device export of one ModbusTCP device "PLC" at `address`,
/// unit 1, whose tags read as the SCADA's rules make them: "Pi" (Float32)
/// and "Count" (Int32) at 400011, "Temp" with divisor "10", "Level" with a
/// linear scale, "Flow" with format 2, "Run" a Bool on an input register,
/// "Mode" with a read script.
std::string ScadaRulesImport(const std::string& address);

}  // namespace zorvan::testing
