// The device list, a CSV file of export, ip and name per device: reading it and saving it.
#include "device_list.h"

#include <array>
#include <optional>
#include <system_error>

#include "json/json_text.h"
#include "platform/file_system.h"
#include "platform/text_basics.h"

namespace zorvan {
namespace {

constexpr std::array<std::string_view, 3> kColumns{"export", "ip", "name"};

[[noreturn]] void FailAt(std::size_t line, const std::string& why) {
    throw DeviceListError("line " + std::to_string(line) + ": " + why);
}

/// Reads the records of a CSV text one at a time.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return position_ >= text_.size(); }
    std::size_t Line() const { return line_; }

    /// The separator of the file: the first comma or semicolon of the first
    /// record outside quotes; nullopt when that record has neither.
    std::optional<char> FindSeparator() const {
        bool quoted = false;
        for (std::size_t i = position_; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == ',' || c == ';') return c;
            if (c == '\n' || c == '\r') break;
        }
        return std::nullopt;
    }

    /// The fields of the next record; consumes its line break.
    std::vector<std::string> Next(char separator) {
        std::vector<std::string> fields(1);
        while (!AtEnd()) {
            const char c = text_[position_];
            if (c == '"' && !fieldStarted_) {
                ReadQuoted(fields.back(), separator);
            } else if (c == separator) {
                ++position_;
                fields.emplace_back();
                fieldStarted_ = false;
                continue;
            } else if (c == '\r' || c == '\n') {
                ConsumeLineBreak();
                break;
            } else {
                fields.back() += c;
                ++position_;
            }
            fieldStarted_ = true;
        }
        fieldStarted_ = false;
        return fields;
    }

private:
    void ConsumeLineBreak() {
        if (text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') ++position_;
        ++position_;
        ++line_;
    }

    void ReadQuoted(std::string& field, char separator) {
        const std::size_t startLine = line_;
        ++position_;
        for (;;) {
            if (AtEnd()) FailAt(startLine, "a quoted field is not closed");
            const char c = text_[position_];
            if (c == '"') {
                if (position_ + 1 < text_.size() && text_[position_ + 1] == '"') {
                    field += '"';
                    position_ += 2;
                    continue;
                }
                ++position_;
                break;
            }
            if (c == '\n' || (c == '\r' && !(position_ + 1 < text_.size() && text_[position_ + 1] == '\n'))) ++line_;
            field += c;
            ++position_;
        }
        if (!AtEnd() && text_[position_] != separator && text_[position_] != '\r' && text_[position_] != '\n') {
            FailAt(line_, "text follows a closing quote");
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    bool fieldStarted_ = false;
};

std::string HeaderName(std::string_view field) {
    const auto first = field.find_first_not_of(" \t");
    const auto last = field.find_last_not_of(" \t");
    return ToLowerAscii(first == std::string_view::npos ? std::string_view{} : field.substr(first, last - first + 1));
}

/// For each of export, ip and name, the index of its column.
std::array<std::size_t, 3> ReadHeader(const std::vector<std::string>& fields) {
    constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
    std::array<std::size_t, 3> columnOf{kMissing, kMissing, kMissing};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = HeaderName(fields[i]);
        std::size_t known = 0;
        while (known < kColumns.size() && kColumns[known] != name) ++known;
        if (known == kColumns.size())
            FailAt(1, "unknown column " + JsonString(fields[i]) + "; the header is export,ip,name");
        if (columnOf[known] != kMissing) FailAt(1, "the column " + JsonString(name) + " stands twice");
        columnOf[known] = i;
    }
    for (std::size_t known = 0; known < kColumns.size(); ++known) {
        if (columnOf[known] == kMissing) FailAt(1, "the header has no column " + JsonString(kColumns[known]));
    }
    return columnOf;
}

bool AllEmpty(const std::vector<std::string>& fields) {
    for (const auto& field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

/// `field` as a CSV field: quoted, with its quotes doubled, when it holds
/// what an unquoted field cannot; else as it stands, spaces kept.
/// The export column of `exportPath`: relative to `folder` when it lies there
/// and the rest reads back as relative.
std::string_view ExportColumn(std::string_view exportPath, std::string_view folder) {
    if (!exportPath.starts_with(folder)) return exportPath;
    const std::string_view rest = exportPath.substr(folder.size());
    return rest.empty() || IsAbsoluteOnAnyPlatform(rest) ? exportPath : rest;
}

}  // namespace

std::vector<DeviceRow> ParseDeviceList(std::string_view text, std::string_view folder) {
    text = WithoutUtf8ByteOrderMark(text);
    CsvReader reader(text);
    const auto separator = reader.FindSeparator();
    if (!separator) FailAt(1, "the header is not export,ip,name (comma or semicolon separated)");
    const auto columnOf = ReadHeader(reader.Next(*separator));

    std::vector<DeviceRow> rows;
    while (!reader.AtEnd()) {
        const std::size_t line = reader.Line();
        const auto fields = reader.Next(*separator);
        if (AllEmpty(fields)) continue;
        if (fields.size() != columnOf.size()) {
            FailAt(line,
                   std::to_string(fields.size()) + " fields, but the header has " + std::to_string(columnOf.size()));
        }
        DeviceRow row;
        row.line = line;
        row.exportText = fields[columnOf[0]];
        row.ipAddress = fields[columnOf[1]];
        row.deviceName = fields[columnOf[2]];
        if (row.exportText.empty()) FailAt(line, "the export column is empty");
        row.exportPath =
            IsAbsoluteOnAnyPlatform(row.exportText) ? row.exportText : std::string(folder) + row.exportText;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) throw DeviceListError("the list names no devices");
    return rows;
}

std::vector<CsvRecord> ReadCsvRecords(std::string_view text) {
    CsvReader reader(WithoutUtf8ByteOrderMark(text));
    std::vector<CsvRecord> records;
    while (!reader.AtEnd()) {
        CsvRecord record{reader.Line(), reader.Next(',')};
        if (!AllEmpty(record.fields)) records.push_back(std::move(record));
    }
    return records;
}

std::string DeviceListText(const std::vector<DeviceRow>& rows, std::string_view folder) {
    std::string text = "export,ip,name\r\n";
    for (const DeviceRow& row : rows) {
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
        text = ReadRegularFile(listPath);
    } catch (const std::system_error& e) {
        throw DeviceListError("cannot read the device list: " + e.code().message());
    }
    return ParseDeviceList(text, PlatformFolderPart(listPath));
}

}  // namespace zorvan
