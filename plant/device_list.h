// The device list, a CSV file of export, ip and name per device: reading it and saving it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

/// One device of a device list: which export to convert and how to name it.
struct DeviceRow {
    std::size_t line = 0;    ///< the line of the list where the row starts, from 1
    std::string exportText;  ///< the export column as written
    std::string exportPath;  ///< the export path, relative ones taken from the list's folder
    std::string ipAddress;
    std::string deviceName;
};

/// Whether `row` names no IP address (nothing but blanks): its device would be
/// written with "address": "", which nothing can reach, so a plant's Convert
/// does not convert it.
bool LacksIpAddress(const DeviceRow& row);

/// Why a row that LacksIpAddress is not converted: "no IP address".
inline constexpr std::string_view kNoIpAddress = "no IP address";

/// A device list that cannot be read or is malformed. what() is
/// "line N: <why>" when a line is to blame.
class DeviceListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the device list at `listPath` (UTF-8 CSV, an optional byte-order
/// mark, CR LF or LF line ends). The first row is the header and names the
/// columns export, ip and name, in any order and letter case; its first comma
/// or semicolon outside quotes is the separator of the whole file. Fields may
/// be quoted with double quotes ("" for a quote inside, separators and line
/// breaks allowed); unquoted fields are taken exactly as they stand. Rows
/// whose fields are all empty are skipped. Throws DeviceListError when the
/// file cannot be read, the header is wrong, a row has another number of
/// fields than the header, a row has no export, or no row is left.
std::vector<DeviceRow> ReadDeviceList(const std::string& listPath);

/// ReadDeviceList of `text`; relative export paths are joined to `folder`.
std::vector<DeviceRow> ParseDeviceList(std::string_view text, std::string_view folder);

/// The device list of `rows` as ParseDeviceList(text, folder) reads them
/// back: the header export,ip,name, then one line per row, CR LF line ends.
/// A field holding a comma, a double quote or a line break is quoted. The
/// export column is each row's exportPath, written relative to `folder`
/// when the path begins with it (an export in or below the list's folder),
/// else as it stands. Rows keep their order; each has an exportPath, and
/// their `line` and `exportText` are not used.
std::string DeviceListText(const std::vector<DeviceRow>& rows, std::string_view folder);

/// Saves the DeviceListText of `rows` at `listPath` atomically, relative
/// exports taken from its folder as ReadDeviceList takes them. Throws
/// DeviceListError ("cannot write the device list: <why>") when it cannot.
void WriteDeviceList(const std::string& listPath, const std::vector<DeviceRow>& rows);

/// Rows of a device list that give their devices one name, which an
/// engineer cannot tell apart on the SCADA's screens or the record's sheet.
struct SharedDeviceName {
    std::string name;
    std::vector<std::size_t> rows;  ///< their places among the rows given, from 0, in order
};

/// Each device name that two or more of `rows` give (exactly as written; an
/// empty one gives the conversion's ZORVAN, DeviceNameOf), in the order of
/// its first row.
std::vector<SharedDeviceName> SharedDeviceNames(const std::vector<DeviceRow>& rows);

/// The warning for `shared`, naming the rows by `rowNames` (for each row
/// given, "line 3" or "row 2"): `lines 2 and 5 name their devices "rio8-export":
/// give each device a name of its own`.
std::string SharedDeviceNameWarning(const SharedDeviceName& shared, const std::vector<std::string>& rowNames);

/// `name` when none of `rows` has it, else the first of "name (2)", "name (3)", … that none has.
std::string FreeDeviceName(const std::vector<DeviceRow>& rows, const std::string& name);

}  // namespace zorvan
