// A SCADA device export whose tags show the SCADA's reading rules, and the words its device holds.
#include "tests/support/scada_rules_device.h"

namespace zorvan::testing {
namespace {

std::string Tag(const std::string& name, const std::string& type, const std::string& memaddress,
                const std::string& address, const std::string& options = "") {
    // `options`, when given, is raw JSON that must begin with ", " because it goes between the
    // address field and the closing brace.
    return R"({"id": "t_)" + name + R"(", "name": ")" + name + R"(", "type": ")" + type + R"(", "memaddress": ")" +
           memaddress + R"(", "address": ")" + address + "\"" + options + "}";
}

}  // namespace

void HoldScadaRulesWords(ModbusTestServer& server) {
    // A tag at address n reads index n - 1: address 11 under 400000 is index 10 of table 3, and
    // addresses under 300000 read table 4.
    server.SetRegister(3, 10, 0x4049);  // 400011..400012: a Float32 of 3.14159
    server.SetRegister(3, 11, 0x0FD0);
    server.SetRegister(3, 20, 0xFB2E);  // 400021: -1234
    server.SetRegister(3, 21, 0xBEEF);  // 400022: 48879
    server.SetRegister(4, 0, 0xC093);   // 300001..300004: a Float64 of -1234.5678
    server.SetRegister(4, 1, 0x4A45);
    server.SetRegister(4, 2, 0x6D5C);
    server.SetRegister(4, 3, 0xFAAD);
    // Only bit 0 is set, for the Bool tag "Run".
    server.SetRegister(4, 9, 0x0001);   // 300010: bit 0 alone
    server.SetRegister(4, 10, 0x0007);  // 300011
}

std::string ScadaRulesImport(const std::string& address) {
    // "Pi" and "Count" both point at address 11, so the same two words are read once as a Float32
    // and once as an Int32.
    return R"([{"id": "d_1", "name": "PLC", "type": "ModbusTCP", "property": {"address": ")" + address +
           R"(", "slaveid": "1"}, "tags": [)" + Tag("Pi", "Float32", "400000", "11") + ",\n" +
           Tag("Count", "Int32", "400000", "11") + ",\n" +
           Tag("Temp", "Int16", "400000", "21", R"(, "divisor": "10")") + ",\n" +
           Tag("Level", "UInt16", "400000", "22",
               R"(, "scale": {"mode": "linear", "rawLow": 0, "rawHigh": 65535, "scaledLow": 0, "scaledHigh": 100})") +
           ",\n" +
           Tag("Flow", "Float64", "300000", "1", R"(, "format": 2, "divisor": 1, "scale": {"mode": "undefined"})") +
           ",\n" + Tag("Run", "Bool", "300000", "10") + ",\n" +
           Tag("Mode", "UInt16", "300000", "11", R"(, "scaleReadFunction": "s_1")") + "]}]";
}

}  // namespace zorvan::testing
