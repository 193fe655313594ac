// The device list, a CSV file of export, ip and name per device: reading it and saving it.
#include "device_list.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "conversion/device_record.h"
#include "json/json_text.h"
#include "platform/file_system.h"
#include "platform/text_basics.h"

namespace zorvan {
namespace {

// The position of each name here is its index in ReadHeader's result, so ParseDeviceList reads the
// export, ip and name fields through columnOf[0], [1] and [2].
constexpr std::array<std::string_view, 3> kColumns{"export", "ip", "name"};

// Every parse failure goes through here so that what() starts with "line N: "; it is [[noreturn]],
// so callers need no value after it.
[[noreturn]] void FailAt(std::size_t line, const std::string& why) {
    throw DeviceListError("line " + std::to_string(line) + ": " + why);
}

// Only spaces and tabs are trimmed before lower-casing, so " Export\t" gives "export". A field of
// nothing but blanks gives an empty name, which then fails as an unknown column.
std::string HeaderName(std::string_view field) {
    const auto first = field.find_first_not_of(" \t");
    const auto last = field.find_last_not_of(" \t");
    return ToLowerAscii(first == std::string_view::npos ? std::string_view{} : field.substr(first, last - first + 1));
}

/// For each of export, ip and name, the index of its column.
std::array<std::size_t, 3> ReadHeader(const std::vector<std::string>& fields) {
    // The largest size_t stands for a column not yet seen, because no real field index can reach
    // it.
    constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
    std::array<std::size_t, 3> columnOf{kMissing, kMissing, kMissing};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = HeaderName(fields[i]);
        std::size_t known = 0;
        while (known < kColumns.size() && kColumns[known] != name) ++known;
        // Any header field outside the three names is refused here, so a header that passes has
        // exactly three fields.
        if (known == kColumns.size())
            FailAt(1, "unknown column " + JsonString(fields[i]) + "; the header is export,ip,name");
        // Duplicates are found after trimming and case folding, so "IP" and " ip" clash.
        if (columnOf[known] != kMissing) FailAt(1, "the column " + JsonString(name) + " stands twice");
        columnOf[known] = i;
    }
    // Each of the three names must appear, which ReadHeader's callers rely on when they index
    // columnOf.
    for (std::size_t known = 0; known < kColumns.size(); ++known) {
        if (columnOf[known] == kMissing) FailAt(1, "the header has no column " + JsonString(kColumns[known]));
    }
    return columnOf;
}

// A record with no fields at all also counts as empty.
bool AllEmpty(const std::vector<std::string>& fields) {
    for (const auto& field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

/// The export column of `exportPath`: relative to `folder` when it lies there
/// and the rest reads back as relative.
std::string_view ExportColumn(std::string_view exportPath, std::string_view folder) {
    // This is a plain prefix test on the text. For example, folder "C:/plant/" and path
    // "C:/plant/rio8.json" give "rio8.json", which ParseDeviceList joins back to the same path.
    if (!exportPath.starts_with(folder)) return exportPath;
    const std::string_view rest = exportPath.substr(folder.size());
    // When the rest is empty or absolute, it would not read back as the same path, so the full
    // path is written instead.
    return rest.empty() || IsAbsoluteOnAnyPlatform(rest) ? exportPath : rest;
}

}  // namespace

std::vector<DeviceRow> ParseDeviceList(std::string_view text, std::string_view folder) {
    // The header alone decides the separator, and no separator means the header cannot be
    // export,ip,name.
    const auto separator = CsvSeparatorOf(text);
    if (!separator) FailAt(1, "the header is not export,ip,name (comma or semicolon separated)");
    std::vector<CsvRecord> records;
    try {
        records = ReadCsvRecords(text, *separator);
    } catch (const CsvSyntaxError& failure) {
        // A CSV syntax failure is rethrown as a DeviceListError carrying the line that the CSV
        // reader blamed.
        FailAt(failure.line(), failure.what());
    }
    // The first record is the header, and the other records are mapped through the column
    // positions it gives.
    const auto columnOf = ReadHeader(records.front().fields);

    std::vector<DeviceRow> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::size_t line = records[r].line;
        const auto& fields = records[r].fields;
        // Blank rows are skipped before the field count is checked, so an empty line with one
        // empty field does not fail.
        if (AllEmpty(fields)) continue;
        // columnOf always has three entries, so every row must have exactly three fields.
        if (fields.size() != columnOf.size()) {
            FailAt(line,
                   std::to_string(fields.size()) + " fields, but the header has " + std::to_string(columnOf.size()));
        }
        DeviceRow row;
        row.line = line;
        row.exportText = fields[columnOf[0]];
        row.ipAddress = fields[columnOf[1]];
        row.deviceName = fields[columnOf[2]];
        // A row fails when its export is empty, even if its ip and name are filled in.
        if (row.exportText.empty()) FailAt(line, "the export column is empty");
        // A relative export is joined by plain concatenation, with no separator put between the
        // folder and the export text.
        row.exportPath =
            IsAbsoluteOnAnyPlatform(row.exportText) ? row.exportText : std::string(folder) + row.exportText;
        rows.push_back(std::move(row));
    }
    // The check runs after blank rows are skipped, so a header followed only by blank lines is
    // refused.
    if (rows.empty()) throw DeviceListError("the list names no devices");
    return rows;
}

// An empty ip field also counts as lacking an address.
bool LacksIpAddress(const DeviceRow& row) { return row.ipAddress.find_first_not_of(" \t") == std::string::npos; }

std::string DeviceListText(const std::vector<DeviceRow>& rows, std::string_view folder) {
    // The header is always written lower case in this order, whatever order and case the list was
    // read in.
    std::string text = "export,ip,name\r\n";
    for (const DeviceRow& row : rows) {
        // exportPath is written here and exportText is not, so a row that was edited after it was
        // read is saved with its current path.
        AppendCsvField(text, ExportColumn(row.exportPath, folder));
        text += ',';
        AppendCsvField(text, row.ipAddress);
        text += ',';
        AppendCsvField(text, row.deviceName);
        text += "\r\n";
    }
    return text;
}

void WriteDeviceList(const std::string& listPath, const std::vector<DeviceRow>& rows) {
    try {
        // The folder comes from PlatformFolderPart, as it does in ReadDeviceList, so relative
        // exports read back as the same paths.
        WriteFileAtomically(listPath, DeviceListText(rows, PlatformFolderPart(listPath)));
    } catch (const std::system_error& e) {
        throw DeviceListError("cannot write the device list: " + e.code().message());
    } catch (const std::exception& e) {
        throw DeviceListError(std::string("cannot write the device list: ") + e.what());
    }
}

std::vector<DeviceRow> ReadDeviceList(const std::string& listPath) {
    std::string text;
    try {
        // Only std::system_error is turned into a DeviceListError; any other exception from
        // reading passes through unchanged.
        text = ReadRegularFile(listPath);
    } catch (const std::system_error& e) {
        throw DeviceListError("cannot read the device list: " + e.code().message());
    }
    return ParseDeviceList(text, PlatformFolderPart(listPath));
}

std::vector<SharedDeviceName> SharedDeviceNames(const std::vector<DeviceRow>& rows) {
    std::vector<SharedDeviceName> shared;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Names are compared after DeviceNameOf, so two rows with empty names count as sharing the
        // name it gives them.
        const std::string name(DeviceNameOf(rows[r].deviceName));
        // The search is linear, so shared stays in the order in which each name first appears.
        auto known = std::find_if(shared.begin(), shared.end(), [&](const auto& s) { return s.name == name; });
        if (known == shared.end()) {
            shared.push_back({name, {r}});
        } else {
            known->rows.push_back(r);
        }
    }
    // Names used by a single row are dropped, so every entry left has at least two rows.
    std::erase_if(shared, [](const SharedDeviceName& s) { return s.rows.size() < 2; });
    return shared;
}

std::string SharedDeviceNameWarning(const SharedDeviceName& shared, const std::vector<std::string>& rowNames) {
    std::string named;
    for (std::size_t i = 0; i < shared.rows.size(); ++i) {
        if (i > 0) named += i + 1 == shared.rows.size() ? " and " : ", ";
        std::string rowName = rowNames.at(shared.rows[i]);
        // "lines 2, 5 and 7": the word once, before the first number.
        if (i > 0 && rowName.find(' ') != std::string::npos) rowName = rowName.substr(rowName.find(' ') + 1);
        named += rowName;
    }
    // An "s" is put before the first space, which makes the leading word plural.
    if (const auto space = named.find(' '); space != std::string::npos) named.insert(space, "s");
    return named + " name their devices " + JsonString(shared.name) + ": give each device a name of its own";
}

std::string FreeDeviceName(const std::vector<DeviceRow>& rows, const std::string& name) {
    // Names are compared exactly as written, with no DeviceNameOf and no case folding.
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(rows.begin(), rows.end(), [&](const DeviceRow& row) { return row.deviceName == candidate; });
    };
    if (!taken(name)) return name;
    // If "pump" and "pump (2)" are both taken, the result is "pump (3)". The loop ends because the
    // rows are finite.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace zorvan
