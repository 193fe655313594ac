// The worked example's path and the options of its device's test server.
#include "worked_example.h"

namespace zorvan::testing {

std::string WorkedExamplePath() { return ZORVAN_WORKED_EXAMPLE; }

ModbusTestServer::Options WorkedExampleUnit(ModbusTestServer::Behaviour behaviour) {
    ModbusTestServer::Options options;
    options.unitId = 5;
    options.behaviour = behaviour;
    return options;
}

}  // namespace zorvan::testing
