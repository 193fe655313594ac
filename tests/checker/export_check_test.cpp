// Checking an export: every finding of small exports, line by line.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <stop_token>

#include "checker/export_check.h"
#include "conversion/export_document.h"
#include "tests/support/temp_folder.h"

namespace zorvan {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::string>;

// The message is taken from simdjson itself, so the NotJson case matches whatever text the library
// prints for a truncated document instead of spelling it out here.
const std::string kTapeError = simdjson::error_message(simdjson::TAPE_ERROR);

/// The finding lines and the counts line, as --check prints them.
Lines CheckLines(std::string_view exportText, const Separators& separators = {}) {
    // CheckExport reads from a path, so the text is written into a temporary folder that lives
    // only for this call.
    TempFolder temp;
    const CheckReport report = CheckExport(temp.Write("export.json", exportText), separators);
    Lines lines;
    // Finding lines keep report order, and the counts line is appended last, so every expected
    // list in the cases ends with it.
    for (const auto& finding : report.findings) lines.push_back(FindingLine(finding));
    lines.push_back(CountsLine(report));
    return lines;
}

/// A root with a leading "modbusSlave" and the given variables.
std::string WithVariables(std::string_view variables) {
    // The "modbusSlave" member comes first because the SlaveAfterVariables case shows that one
    // placed after "variables" is ignored. Called with an empty string, this gives an empty
    // "variables" array.
    return R"({"modbusSlave": "5", "variables": [)" + std::string(variables) + "]}";
}

// A Bool on a coil at "0", which gives address 1, the low end of 1 to 65536, raises no finding.
// The Slave cases use it so that only the modbusSlave finding shows. A missing or non-string
// modbusSlave, or one only after "variables", falls back to slave id "1", while one before
// "variables" counts even when repeated after.
constexpr std::string_view kGood =
    R"({"variable": "Pump1#Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"})";

// One parameterised case: name labels the test and its failure output, exportText is written to
// the file as is, and lines is the full expected output, counts line included.
struct CheckCase {
    const char* name;
    std::string exportText;
    Lines lines;

    // Lets gtest print just the case name when a case fails, instead of the struct's bytes.
    friend void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }
};

// Member order matters in the cases. The later of dataType and a cast converter decides the type:
// ConverterOverriddenByLaterDataType has no warning while TypeFromTheLaterConverter does. A
// repeated modbusAddress is checked by its last value, so "x" then "4" is clean. In Clean the
// later cast makes T a Float32 at 65535, whose two registers end exactly at 65536. Names compare
// the part after '#' case-sensitively, so "run" passes while "P2#Run" and "Run" both point back to
// variables[0].
class CheckFindings : public ::testing::TestWithParam<CheckCase> {};

// In ImportFile an array of device records is read with addresses used as they are, so "11" reads
// 400011. Int32 Count shares 400011 with Float32 Pi, Int16 Half at 400012 falls inside Pi's two
// registers, and Float64 Far at 65535 runs past 65536. Flag, an Int16 on a coil, gets two
// warnings. d_3's tags are an object, and its Pi at the same address raises no clash with d_1's.
// d_2 adds no tags, so 7 + 1 = 8 tags.
TEST_P(CheckFindings, NameEveryProblem) { EXPECT_EQ(CheckLines(GetParam().exportText), GetParam().lines); }

// Export addresses are modbusAddress plus one ("9" gives 10, "-1" gives 0, "7.5" gives 8.5), with
// 400000 added for holding registers. In OverlappingRegisters, Float32 Flow at 9 covers
// 400010–400011, so Int16 Level at 10 (400011) overlaps it. Other at 10 is on an input register
// and Next at 11 reads 400012, so neither clashes. Float64 Total 400020–400023 covers Inside at
// 400022, and Int64 Wide 400029–400032 covers Low at 400031. Each warning here sits on the later
// variable.
INSTANTIATE_TEST_SUITE_P(
    Exports, CheckFindings,
    ::testing::Values(
        CheckCase{"Clean",
                  WithVariables(std::string(kGood) + "," +
                                R"j({"variable": "T", "dataType": "uint16", "modbusAddress": "65534",
                                             "modbusRegType": "holding_register",
                                             "valueConverters": ["cast(value,float32)"]})j"),
                  {"2 variables, 0 errors, 0 warnings"}},
        CheckCase{"NotJson",
                  "{\"variables\": [",
                  {"error: export: the export is not valid JSON: " + kTapeError, "0 variables, 1 errors, 0 warnings"}},
        CheckCase{
            "ByteOrderMark",
            "\xEF\xBB\xBF{}",
            {"error: export: the export begins with a UTF-8 byte-order mark", "0 variables, 1 errors, 0 warnings"}},
        CheckCase{"EmptyRoot",
                  "{}",
                  {"error: export: the root holds no members, so no file would be written",
                   "0 variables, 1 errors, 0 warnings"}},
        CheckCase{"ArrayRoot",
                  "[1]",
                  {"error: export: the root is an array, not an object with \"variables\", so no file would be written",
                   "0 variables, 1 errors, 0 warnings"}},
        CheckCase{
            "ImportFile",
            R"([{"id": "d_1", "name": "PLC", "type": "ModbusTCP", "property": {"address": "10.0.0.5", "slaveid": "300"},
                       "tags": [{"id": "t_1", "name": "Pi", "type": "Float32", "memaddress": "400000", "address": "11"},
                                {"id": "t_2", "name": "Count", "type": "Int32", "memaddress": "400000", "address": "11"},
                                {"id": "t_3", "name": "Half", "type": "Int16", "memaddress": "400000", "address": "12"},
                                {"id": "t_4", "name": "Flag", "type": "Bool", "memaddress": "300000", "address": "1"},
                                {"id": "t_5", "name": "Flag", "type": "Int16", "memaddress": "000000", "address": "1"},
                                {"id": "t_6", "name": "Far", "type": "Float64", "memaddress": "400000", "address": "65535"},
                                {"id": "t_7", "name": "Ok", "type": "UInt16", "memaddress": "300000", "address": "2"}]},
                      {"id": "d_2", "name": "Panel", "type": "OPCUA", "tags": {}},
                      {"id": "d_3", "type": "ModbusTCP", "tags": {"t_8": {"id": "t_8", "name": "Pi", "type": "Float32",
                                                                         "memaddress": "400000", "address": "11"}}}])",
            {"warning: device [0] \"PLC\": slaveid \"300\" is not a unit id from 0 to 255",
             "warning: device [0] \"PLC\" tag [1] \"Count\": reads 400011, as does device [0] \"PLC\" tag [0] "
             "\"Pi\"; the SCADA reads both with the type of the first",
             "warning: device [0] \"PLC\" tag [2] \"Half\": type \"Int16\" reads 400012, which overlaps device [0] "
             "\"PLC\" tag [0] \"Pi\" at 400011 to 400012",
             "warning: device [0] \"PLC\" tag [3] \"Flag\": type \"Bool\" on an input register: the SCADA reads bit "
             "8 of the register (the low bit of its high byte)",
             "warning: device [0] \"PLC\" tag [4] \"Flag\": name \"Flag\" is also the name of device [0] \"PLC\" "
             "tag [3] \"Flag\"",
             "warning: device [0] \"PLC\" tag [4] \"Flag\": a coil holds one bit; the tag must be Bool, so the SCADA "
             "reads nothing for it",
             "warning: device [0] \"PLC\" tag [5] \"Far\": address \"65535\" and type Float64 run past register "
             "65536, so the SCADA reads nothing for it",
             "warning: device [1] \"Panel\": type \"OPCUA\" is not ModbusTCP, so it is not read",
             "warning: device [2]: has no address", "8 tags, 0 errors, 9 warnings"}},
        CheckCase{"NotAnImportFile",
                  R"([{"name": "PLC"}])",
                  {"error: import file: is not an array of device records: device [0] has no \"id\" text",
                   "0 tags, 1 errors, 0 warnings"}},
        CheckCase{"NoVariables",
                  R"({"modbusSlave": "5"})",
                  {"error: export: the root has no \"variables\" member, so no file would be written",
                   "0 variables, 1 errors, 0 warnings"}},
        CheckCase{"VariablesNotAnArray",
                  R"({"modbusSlave": "5", "variables": {"a": 1}})",
                  {"error: export: \"variables\" is a JSON object, not an array, so no file would be written",
                   "0 variables, 1 errors, 0 warnings"}},
        CheckCase{"VariablesEmpty",
                  WithVariables(""),
                  {"error: export: \"variables\" is empty, so no file would be written",
                   "0 variables, 1 errors, 0 warnings"}},
        CheckCase{"NothingRecognised",
                  WithVariables(R"({"name": "x"}, {}, 7)"),
                  {"warning: variables[0]: holds no recognised key, so it makes no tag",
                   "warning: variables[1]: holds no recognised key, so it makes no tag",
                   "warning: variables[2]: is a JSON number, not a variable object; it is skipped",
                   "error: export: no variable object holds a recognised key, so no file would be written",
                   "3 variables, 1 errors, 3 warnings"}},
        CheckCase{"AddressNotANumber",
                  WithVariables(R"({"variable": "TankLevel", "dataType": "uint16", "modbusAddress": "n/a",
                                    "modbusRegType": "holding_register"})"),
                  {"error: variables[0] \"TankLevel\": modbusAddress \"n/a\" is not a number",
                   "1 variables, 1 errors, 0 warnings"}},
        CheckCase{
            "AddressAsJsonNumber",
            WithVariables(R"({"variable": "T", "dataType": "bool", "modbusAddress": 3, "modbusRegType": "coil"})"),
            {"error: variables[0] \"T\": modbusAddress is a JSON number, not a string",
             "1 variables, 1 errors, 0 warnings"}},
        CheckCase{"EmptyConverterType",
                  WithVariables(R"j({"variable": "T", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "coil",
                                    "valueConverters": ["cast(x,)"]})j"),
                  {"error: variables[0] \"T\": valueConverters \"cast(x,)\" names no type",
                   "1 variables, 1 errors, 0 warnings"}},
        CheckCase{
            "GoesOnPastFailures",
            WithVariables(R"({"variable": "A", "modbusAddress": "x", "dataType": "bool", "modbusRegType": "coil"},
                                   {"variable": "B", "modbusAddress": "", "dataType": "bool", "modbusRegType": "coil"})"),
            {"error: variables[0] \"A\": modbusAddress \"x\" is not a number",
             "error: variables[1] \"B\": modbusAddress \"\" is not a number", "2 variables, 2 errors, 0 warnings"}},
        CheckCase{"TypeNotScada",
                  WithVariables(
                      R"({"variable": "T", "dataType": "int32_le", "modbusAddress": "1", "modbusRegType": "coil"})"),
                  {"warning: variables[0] \"T\": dataType \"int32_le\" gives type \"Int32_Le\", not a SCADA Modbus "
                   "type; nearest: Int32LE?",
                   "1 variables, 0 errors, 1 warnings"}},
        CheckCase{"TypeFromTheLaterConverter",
                  WithVariables(R"j({"variable": "T", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "coil",
                                    "valueConverters": ["cast(value,flaot64)"]})j"),
                  {"warning: variables[0] \"T\": valueConverters \"cast(value,flaot64)\" gives type \"Flaot64\", not "
                   "a SCADA Modbus type; nearest: Float64?",
                   "1 variables, 0 errors, 1 warnings"}},
        CheckCase{"ConverterOverriddenByLaterDataType",
                  WithVariables(R"j({"variable": "T", "valueConverters": ["cast(value,real)"], "dataType": "uint16",
                                    "modbusAddress": "1", "modbusRegType": "holding_register"})j"),
                  {"1 variables, 0 errors, 0 warnings"}},
        CheckCase{"EmptyAndMissingTypes",
                  WithVariables(R"({"variable": "A", "dataType": "", "modbusAddress": "1", "modbusRegType": "coil"},
                                   {"variable": "B", "modbusAddress": "2", "modbusRegType": "coil"},
                                   {"variable": "C", "dataType": 16, "modbusAddress": "3", "modbusRegType": "coil"})"),
                  {"warning: variables[0] \"A\": dataType \"\" gives type \"\", not a SCADA Modbus type",
                   "warning: variables[1] \"B\": has no dataType, so its tag gets no type",
                   "warning: variables[2] \"C\": dataType (a JSON number) gives type \"\", not a SCADA Modbus type",
                   "3 variables, 0 errors, 3 warnings"}},
        CheckCase{
            "RegisterTypeNotInTheTable",
            WithVariables(
                R"({"variable": "A", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "input_register"},
                                   {"variable": "B", "dataType": "bool", "modbusAddress": "2", "modbusRegType": "Coil"},
                                   {"variable": "C", "dataType": "bool", "modbusAddress": "3"},
                                   {"variable": "D", "dataType": "bool", "modbusAddress": "4", "modbusRegType": ""})"),
            {"warning: variables[0] \"A\": modbusRegType \"input_register\" is not a register type, so its tag "
             "gets no memaddress; nearest: imput_register?",
             "warning: variables[1] \"B\": modbusRegType \"Coil\" is not a register type, so its tag gets no "
             "memaddress; nearest: coil?",
             "warning: variables[2] \"C\": has no modbusRegType, so its tag gets no memaddress",
             "warning: variables[3] \"D\": modbusRegType \"\" is not a register type, so its tag gets no memaddress",
             "4 variables, 0 errors, 4 warnings"}},
        CheckCase{
            "RegisterTypeOneEditAway",
            WithVariables(
                R"({"variable": "A", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "discrete_input"},
                                   {"variable": "B", "dataType": "int16", "modbusAddress": "2", "modbusRegType": "holding_registers"})"),
            {"warning: variables[0] \"A\": modbusRegType \"discrete_input\" is not a register type, so its tag "
             "gets no memaddress; nearest: discrete_imput?",
             "warning: variables[1] \"B\": modbusRegType \"holding_registers\" is not a register type, so its tag "
             "gets no memaddress; nearest: holding_register?",
             "2 variables, 0 errors, 2 warnings"}},
        CheckCase{
            "TypeAgainstRegisterKind",
            WithVariables(R"({"variable": "A", "dataType": "int16", "modbusAddress": "0", "modbusRegType": "coil"},
                                   {"variable": "B", "dataType": "float32", "modbusAddress": "0", "modbusRegType": "discrete_imput"},
                                   {"variable": "C", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "holding_register"},
                                   {"variable": "D", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "imput_register"},
                                   {"variable": "E", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "coil"},
                                   {"variable": "F", "dataType": "uint16", "modbusAddress": "1", "modbusRegType": "imput_register"},
                                   {"variable": "G", "dataType": "bits", "modbusAddress": "2", "modbusRegType": "coil"})"),
            {"warning: variables[0] \"A\": type \"Int16\" on a coil: a coil holds one bit; the tag must be Bool",
             "warning: variables[1] \"B\": type \"Float32\" on a discrete input: a discrete input holds one bit; "
             "the tag must be Bool",
             "warning: variables[2] \"C\": type \"Bool\" on a holding register: the SCADA reads bit 8 of the "
             "register (the low bit of its high byte)",
             "warning: variables[3] \"D\": type \"Bool\" on an input register: the SCADA reads bit 8 of the "
             "register (the low bit of its high byte)",
             "warning: variables[6] \"G\": dataType \"bits\" gives type \"Bits\", not a SCADA Modbus type",
             "7 variables, 0 errors, 5 warnings"}},
        CheckCase{
            "OverlappingRegisters",
            WithVariables(
                R"({"variable": "Flow", "dataType": "float32", "modbusAddress": "9", "modbusRegType": "holding_register"},
                                   {"variable": "Level", "dataType": "int16", "modbusAddress": "10", "modbusRegType": "holding_register"},
                                   {"variable": "Other", "dataType": "int16", "modbusAddress": "10", "modbusRegType": "imput_register"},
                                   {"variable": "Next", "dataType": "int16", "modbusAddress": "11", "modbusRegType": "holding_register"},
                                   {"variable": "Total", "dataType": "float64", "modbusAddress": "19", "modbusRegType": "holding_register"},
                                   {"variable": "Inside", "dataType": "uint16", "modbusAddress": "21", "modbusRegType": "holding_register"},
                                   {"variable": "Low", "dataType": "int16", "modbusAddress": "30", "modbusRegType": "holding_register"},
                                   {"variable": "Wide", "dataType": "int64", "modbusAddress": "28", "modbusRegType": "holding_register"})"),
            {"warning: variables[1] \"Level\": type \"Int16\" reads 400011, which overlaps variables[0] \"Flow\" at "
             "400010 to 400011",
             "warning: variables[5] \"Inside\": type \"UInt16\" reads 400022, which overlaps variables[4] \"Total\" "
             "at 400020 to 400023",
             "warning: variables[7] \"Wide\": type \"Int64\" reads 400029 to 400032, which overlaps variables[6] "
             "\"Low\" at 400031",
             "8 variables, 0 errors, 3 warnings"}},
        CheckCase{
            "ValueBeyondTheLastRegister",
            WithVariables(
                R"({"variable": "A", "dataType": "float32", "modbusAddress": "65534", "modbusRegType": "holding_register"},
                                   {"variable": "B", "dataType": "int64", "modbusAddress": "65533", "modbusRegType": "imput_register"},
                                   {"variable": "C", "dataType": "float64", "modbusAddress": "65528", "modbusRegType": "imput_register"},
                                   {"variable": "D", "dataType": "int16", "modbusAddress": "65535", "modbusRegType": "holding_register"})"),
            {"warning: variables[1] \"B\": type \"Int64\" at address \"65534\" needs registers 65534 to 65537, "
             "beyond 65536",
             "warning: variables[3] \"D\": type \"Int16\" reads 465536, which overlaps variables[0] \"A\" at "
             "465535 to 465536",
             "4 variables, 0 errors, 2 warnings"}},
        CheckCase{
            "AddressOutOfRange",
            WithVariables(R"({"variable": "A", "dataType": "bool", "modbusAddress": "-1", "modbusRegType": "coil"},
                                   {"variable": "B", "dataType": "bool", "modbusAddress": "65536", "modbusRegType": "coil"},
                                   {"variable": "C", "dataType": "bool", "modbusAddress": "7.5", "modbusRegType": "coil"},
                                   {"variable": "D", "dataType": "bool", "modbusAddress": "1e3", "modbusRegType": "coil"},
                                   {"variable": "E", "dataType": "bool", "modbusRegType": "coil"})"),
            {"warning: variables[0] \"A\": modbusAddress \"-1\" gives address \"0\", outside 1 to 65536",
             "warning: variables[1] \"B\": modbusAddress \"65536\" gives address \"65537\", outside 1 to 65536",
             "warning: variables[2] \"C\": modbusAddress \"7.5\" gives address \"8.5\", not a whole number",
             "warning: variables[4] \"E\": has no modbusAddress, so its tag gets no address",
             "5 variables, 0 errors, 4 warnings"}},
        CheckCase{"SharedRegister",
                  WithVariables(R"({"variable": "A", "dataType": "bool", "modbusAddress": "9", "modbusRegType": "coil"},
                                   {"variable": "B", "dataType": "uint16", "modbusAddress": "9", "modbusRegType": "holding_register"},
                                   {"variable": "C", "dataType": "bool", "modbusAddress": "9.0", "modbusRegType": "coil"})"),
                  {"warning: variables[2] \"C\": modbusAddress \"9.0\" gives address \"10\" in memaddress \"000000\", "
                   "as does variables[0] \"A\"; the SCADA reads both with the type of the first",
                   "3 variables, 0 errors, 1 warnings"}},
        CheckCase{
            "SharedName",
            WithVariables(R"({"variable": "P1#Run", "dataType": "bool", "modbusAddress": "1", "modbusRegType": "coil"},
                                   {"variable": "P2#Run", "dataType": "bool", "modbusAddress": "2", "modbusRegType": "coil"},
                                   {"variable": "Run", "dataType": "bool", "modbusAddress": "3", "modbusRegType": "coil"},
                                   {"variable": "run", "dataType": "bool", "modbusAddress": "4", "modbusRegType": "coil"})"),
            {"warning: variables[1] \"P2#Run\": variable \"P2#Run\" gives name \"Run\", as does variables[0] "
             "\"P1#Run\"",
             "warning: variables[2] \"Run\": variable \"Run\" gives name \"Run\", as does variables[0] \"P1#Run\"",
             "4 variables, 0 errors, 2 warnings"}},
        CheckCase{"DuplicateMembersCountOnce",
                  WithVariables(R"({"variable": "A", "modbusAddress": "x", "dataType": "bool", "modbusRegType": "coil",
                                    "modbusAddress": "4"})"),
                  {"1 variables, 0 errors, 0 warnings"}},
        CheckCase{"SlaveMissing",
                  R"({"variables": [)" + std::string(kGood) + "]}",
                  {"warning: export: modbusSlave is missing; the device gets slave id \"1\"",
                   "1 variables, 0 errors, 1 warnings"}},
        CheckCase{"SlaveNotAString",
                  R"({"modbusSlave": 5, "variables": [)" + std::string(kGood) + "]}",
                  {"warning: export: modbusSlave is a JSON number, not a string; the device gets slave id \"1\"",
                   "1 variables, 0 errors, 1 warnings"}},
        CheckCase{"SlaveAfterVariables",
                  R"({"variables": [)" + std::string(kGood) + R"(], "modbusSlave": "5"})",
                  {"warning: export: modbusSlave \"5\" comes after \"variables\" and is ignored; the device gets "
                   "slave id \"1\"",
                   "1 variables, 0 errors, 1 warnings"}},
        CheckCase{"SlaveRepeatedAfterVariablesStillCounts",
                  R"({"modbusSlave": "4", "variables": [)" + std::string(kGood) + R"(], "modbusSlave": "5"})",
                  {"1 variables, 0 errors, 0 warnings"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A path that does not exist yields one load error whose message starts with a fixed prefix. The
// rest, the reason the read failed, is not compared.
TEST(CheckExport, MissingFileIsALoadError) {
    TempFolder temp;
    const CheckReport report = CheckExport(temp.File("absent.json"), {});
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.Errors(), 1u);
    EXPECT_TRUE(FindingLine(report.findings[0]).starts_with("error: export: cannot read the export: "));
}

TEST(CheckExport, ReadsAddressesWithTheGivenSeparators) {
    // With these separators a comma is read as the decimal mark and is used again when the derived
    // address is printed, so "7,5" gives "8,5". "7.5" is no number at all and becomes an error.
    const Separators spanish{",", "."};
    const std::string comma =
        WithVariables(R"({"variable": "T", "dataType": "bool", "modbusAddress": "7,5", "modbusRegType": "coil"})");
    const std::string point =
        WithVariables(R"({"variable": "T", "dataType": "bool", "modbusAddress": "7.5", "modbusRegType": "coil"})");
    EXPECT_EQ(CheckLines(comma, spanish),
              (Lines{"warning: variables[0] \"T\": modbusAddress \"7,5\" gives address \"8,5\", not a whole number",
                     "1 variables, 0 errors, 1 warnings"}));
    EXPECT_EQ(CheckLines(point, spanish), (Lines{"error: variables[0] \"T\": modbusAddress \"7.5\" is not a number",
                                                 "1 variables, 1 errors, 0 warnings"}));
}

// One data type to check. warning is the expected text after the place prefix, or empty for none,
// and registerType puts the tag where its type belongs so that no register-kind warning mixes in.
struct TypeCase {
    const char* dataType;
    const char* warning;                            ///< the type warning's text after the place, or empty for none
    const char* registerType = "holding_register";  ///< where a tag of this type belongs
    friend void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.dataType; }
};

class CheckTypes : public ::testing::TestWithParam<TypeCase> {};

// Builds one variable with the case's register type and a dataType placed last. It expects only
// the counts line when the case names no warning, and otherwise that single warning before the
// counts line.
TEST_P(CheckTypes, WarnOnlyOutsideTheScadaTypes) {
    const auto lines = CheckLines(WithVariables(R"({"variable": "T", "modbusAddress": "1", "modbusRegType": ")" +
                                                std::string(GetParam().registerType) + R"(", "dataType": ")" +
                                                std::string(GetParam().dataType) + "\"}"));
    const std::string warning = GetParam().warning;
    if (warning.empty()) {
        EXPECT_EQ(lines, (Lines{"1 variables, 0 errors, 0 warnings"}));
    } else {
        EXPECT_EQ(lines, (Lines{"warning: variables[0] \"T\": " + warning, "1 variables, 0 errors, 1 warnings"}));
    }
}

// Instances are named by index because strings such as "float 64" hold characters gtest does not
// allow in test names. Accepted without warning: bool on a coil, and int16, uint16, INT32, uint32,
// float32, Float64 and int64 on a holding register, in either case. "float" alone and "BOOLEAN"
// are refused but get a nearest suggestion.
INSTANTIATE_TEST_SUITE_P(
    DataTypes, CheckTypes,
    ::testing::Values(
        TypeCase{"bool", "", "coil"},
        TypeCase{"BOOLEAN", "dataType \"BOOLEAN\" gives type \"Boolean\", not a SCADA Modbus type; nearest: Bool?"},
        TypeCase{"int16", ""}, TypeCase{"uint16", ""}, TypeCase{"INT32", ""}, TypeCase{"uint32", ""},
        TypeCase{"float32", ""}, TypeCase{"Float64", ""}, TypeCase{"int64", ""},
        // UpperFirstChar lower-cases the "LE" of the little-endian types.
        TypeCase{"int16le", "dataType \"int16le\" gives type \"Int16le\", not a SCADA Modbus type; nearest: Int16LE?"},
        TypeCase{"UINT32MLE",
                 "dataType \"UINT32MLE\" gives type \"UInt32mle\", not a SCADA Modbus type; nearest: UInt32MLE?"},
        TypeCase{"float 64",
                 "dataType \"float 64\" gives type \"Float 64\", not a SCADA Modbus type; nearest: Float64?"},
        TypeCase{"float", "dataType \"float\" gives type \"Float\", not a SCADA Modbus type; nearest: Float32?"}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

TEST(CheckExport, JsonHoldsTheSameFindings) {
    TempFolder temp;
    const CheckReport report = CheckExport(
        temp.Write("export.json", R"({"variables": [{"variable": "T\"1", "modbusAddress": "n/a", "dataType": "bool",
                                                      "modbusRegType": "coil"}, 3]})"),
        {});
    const std::string json = FindingsJson(report);
    simdjson::dom::parser parser;
    simdjson::dom::array findings = parser.parse(json).get_array();
    ASSERT_EQ(findings.size(), report.findings.size());
    ASSERT_EQ(findings.size(), 3u);
    std::size_t i = 0;
    // Each JSON object must carry the same severity, place and message as the report finding at
    // the same index.
    for (simdjson::dom::object finding : findings) {
        const CheckFinding& expected = report.findings[i++];
        EXPECT_EQ(std::string_view(finding["severity"]),
                  expected.severity == FindingSeverity::Error ? "error" : "warning");
        EXPECT_EQ(std::string_view(finding["place"]), expected.place);
        EXPECT_EQ(std::string_view(finding["message"]), expected.message);
    }
    // A root-level finding has a null position and variable but still names the member it
    // concerns.
    simdjson::dom::object slave = findings.at(0);
    EXPECT_TRUE(slave["position"].is_null());
    EXPECT_TRUE(slave["variable"].is_null());
    EXPECT_EQ(std::string_view(slave["member"]), "modbusSlave");
    // A finding on a variable carries its index, the variable's name, the member and the offending
    // value.
    simdjson::dom::object address = findings.at(1);
    EXPECT_EQ(std::int64_t(address["position"]), 0);
    EXPECT_EQ(std::string_view(address["variable"]), "T\"1");
    EXPECT_EQ(std::string_view(address["member"]), "modbusAddress");
    EXPECT_EQ(std::string_view(address["value"]), "n/a");
    EXPECT_EQ(std::string_view(address["message"]), "modbusAddress \"n/a\" is not a number");
    // The skipped number element concerns no member, so both member and value are null.
    simdjson::dom::object skipped = findings.at(2);
    EXPECT_TRUE(skipped["member"].is_null());
    EXPECT_TRUE(skipped["value"].is_null());
}

// A report with no findings still gives a JSON array, followed by a newline.
TEST(CheckExport, JsonOfNoFindingsIsAnEmptyArray) { EXPECT_EQ(FindingsJson(CheckReport{}), "[]\n"); }

TEST(CheckDocument, OnceAskedToStopChecksNoFurtherVariableOrTag) {
    // Every variable and tag has a finding: a word on a coil, a Bool on a register.
    std::string variables;
    std::string tags;
    // Builds 100 variables and 100 tags, each with exactly one finding: a uint16 on a coil, or a
    // Bool on a 400000 register.
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        // Addresses "0" to "99" are all distinct, so each variable gets only its type warning and
        // no shared-address warning.
        variables += std::string(i ? "," : "") + R"({"variable": "V)" + n +
                     R"(", "dataType": "uint16", "modbusAddress": ")" + n + R"(", "modbusRegType": "coil"})";
        // Tag addresses run from 1 to 100 via i + 1, each distinct, so each tag gets only its Bool
        // warning.
        tags += std::string(i ? "," : "") + R"({"id": "t_)" + n + R"(", "name": "T)" + n +
                R"(", "type": "Bool", "memaddress": "400000", "address": ")" + std::to_string(i + 1) + R"("})";
    }
    TempFolder temp;
    const struct {
        const char* what;
        std::string text;
    } kFiles[] = {
        {"an export", WithVariables(variables)},
        {"an import file",
         R"([{"id": "d_1", "type": "ModbusTCP", "property": {"address": "10.0.0.5"}, "tags": [)" + tags + "]}]"},
    };
    for (const auto& file : kFiles) {
        // Both texts go through CheckDocument on an already loaded document, so the same stop
        // check is exercised for an export and for an import file.
        const ExportDocument document(temp.Write("file.json", file.text));
        std::stop_source source;
        // With no stop requested, all 100 entries are checked. For the import file, the variables
        // field counts tags.
        const CheckReport whole = CheckDocument(document, {}, source.get_token());
        EXPECT_EQ(whole.variables, 100u) << file.what;
        EXPECT_EQ(whole.findings.size(), 100u) << file.what;
        // The stop is requested before the second call, so the token is already stopped when
        // checking begins. Zero entries counted and no findings show that the token is tested
        // before the first variable or tag.
        source.request_stop();
        const CheckReport stopped = CheckDocument(document, {}, source.get_token());
        EXPECT_EQ(stopped.variables, 0u) << file.what;
        EXPECT_EQ(stopped.findings.size(), 0u) << file.what;
    }
}

}  // namespace
}  // namespace zorvan
