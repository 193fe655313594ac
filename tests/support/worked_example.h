// The bundled worked example, examples/rio8-export.json, and a test server
// set up as the device it describes, for the tests that read it.
#pragma once

#include <string>

#include "tests/support/modbus_test_server.h"

namespace zorvan::testing {

/// The path of the worked example's export in the source tree.
std::string WorkedExamplePath();

/// The options of a server that stands for the worked example's device:
/// unit 5 (its "modbusSlave"), behaving as `behaviour`. Its coil at 1, UInt16
/// at 400010 and Float32 at 300021 hold what each test sets.
ModbusTestServer::Options WorkedExampleUnit(
    ModbusTestServer::Behaviour behaviour = ModbusTestServer::Behaviour::Answer);

}  // namespace zorvan::testing
