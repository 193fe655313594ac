// zorvan-bench-generate: writes a synthetic Zorvan export of N variables.
//
// The document has the worked example's shape: a root with "device",
// "modbusSlave" and "variables"; each variable carries the five recognised
// members plus an unrecognised "description", and every third variable a
// "valueConverters" array. The output depends only on N, so benchmarks,
// fuzz seeds and tests can regenerate the same bytes at will.

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "decimal_count.h"

namespace {

constexpr std::string_view kUsage =
    "usage: zorvan-bench-generate N OUTPUT\n"
    "  Writes an export document with N variables (N >= 0) to OUTPUT\n"
    "  ('-' for standard output). The bytes depend only on N.\n";

constexpr std::array<std::string_view, 4> kDataTypes = {"bool", "uint16", "int32", "float32"};
constexpr std::array<std::string_view, 4> kRegisterTypes = {"coil", "discrete_imput", "imput_register",
                                                            "holding_register"};
constexpr std::uint64_t kPumpsPerArea = 1000;
constexpr std::uint64_t kModbusAddressCount = 65536;

/// Appends text to a large buffer and hands it to a stream in big blocks,
/// so that writing hundreds of megabytes costs few system calls.
class BufferedWriter {
public:
    explicit BufferedWriter(std::FILE* stream) : stream_(stream) { buffer_.reserve(kBlockSize); }

    void Append(std::string_view text) {
        if (buffer_.size() + text.size() > kBlockSize) Flush();
        buffer_.insert(buffer_.end(), text.begin(), text.end());
    }

    void Append(std::uint64_t number) {
        std::array<char, 24> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        Append(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
    }

    /// Writes out what is buffered; false once any write to the stream failed.
    bool Flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.clear();
        return !failed_;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{8} << 20;
    std::FILE* stream_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

void WriteVariable(BufferedWriter& out, std::uint64_t index) {
    const std::uint64_t area = index / kPumpsPerArea + 1;
    const std::uint64_t pump = index % kPumpsPerArea + 1;
    out.Append("    {\n      \"variable\": \"Area");
    out.Append(area);
    out.Append("#Pump");
    out.Append(pump);
    out.Append("\",\n      \"description\": \"Pump ");
    out.Append(pump);
    out.Append(" of area ");
    out.Append(area);
    out.Append("\",\n      \"dataType\": \"");
    out.Append(kDataTypes[index % kDataTypes.size()]);
    out.Append("\",\n      \"modbusAddress\": \"");
    out.Append(index % kModbusAddressCount);
    out.Append("\",\n      \"modbusRegType\": \"");
    out.Append(kRegisterTypes[index % kRegisterTypes.size()]);
    out.Append("\"");
    if (index % 3 == 2) out.Append(",\n      \"valueConverters\": [\n        \"cast(value,float32)\"\n      ]");
    out.Append("\n    }");
}

void WriteExport(BufferedWriter& out, std::uint64_t variable_count) {
    out.Append("{\n  \"device\": \"RIO-8 benchmark\",\n  \"modbusSlave\": \"5\",\n  \"variables\": [");
    for (std::uint64_t index = 0; index < variable_count; ++index) {
        out.Append(index == 0 ? "\n" : ",\n");
        WriteVariable(out, index);
    }
    out.Append(variable_count == 0 ? " ]\n}\n" : "\n  ]\n}\n");
}

/// Writes the document to the named file, removing it again if any write fails.
int WriteToFile(const char* path, std::uint64_t variable_count) {
    std::FILE* stream = std::fopen(path, "wb");
    if (stream == nullptr) {
        std::fprintf(stderr, "zorvan-bench-generate: cannot create %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    BufferedWriter out(stream);
    WriteExport(out, variable_count);
    const bool written = out.Flush();
    const int write_errno = errno;
    const bool closed = std::fclose(stream) == 0;
    if (written && closed) return 0;
    std::fprintf(stderr, "zorvan-bench-generate: cannot write %s: %s\n", path,
                 std::strerror(written ? errno : write_errno));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 1;
}

int WriteToStandardOutput(std::uint64_t variable_count) {
    BufferedWriter out(stdout);
    WriteExport(out, variable_count);
    if (out.Flush() && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "zorvan-bench-generate: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t variable_count = 0;
    if (argc != 3 || !ParseDecimalCount(argv[1], variable_count)) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    if (std::string_view(argv[2]) == "-") return WriteToStandardOutput(variable_count);
    return WriteToFile(argv[2], variable_count);
}
