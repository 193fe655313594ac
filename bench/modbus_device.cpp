// zorvan-bench-modbus-device: simulated Modbus TCP devices on 127.0.0.1, N
// tags shared among DEVICES of them (1 by default, each at a port of its
// own), and the device-import file that describes them. The first SILENT
// devices (none by default) take requests and never answer.
//
// The tags lie in blocks of TAGS_PER_BLOCK, each block within one request's
// limits and 20 unused addresses away from the next, so that a probe needs
// exactly one request per block. The blocks take turns over the four
// register kinds; register tags cycle through UInt16, Float32, Int32MLE and
// Float64. Prints "PORT BLOCKS" (the first device's port, the blocks of all)
// once they answer, serves until its standard input ends, then prints the
// number of requests they received.
//
// With --holding, one device of N UInt16 holding registers in a row, from
// 400001, and with --gaps it lacks the 50th register of each hundred
// (400050, 400150, ...), which a tag reads all the same: the SCADA's group
// of each such hundred fails with exception 2.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decimal_count.h"
#include "tests/support/modbus_test_server.h"

namespace {

constexpr std::string_view kUsage =
    "usage: zorvan-bench-modbus-device N TAGS_PER_BLOCK IMPORT [DEVICES [SILENT]]\n"
    "  Serves N tags in blocks of TAGS_PER_BLOCK (1 to 40) on 127.0.0.1, shared\n"
    "  among DEVICES devices (default 1), and writes the import file that\n"
    "  describes them to IMPORT. The first SILENT devices (default 0) never\n"
    "  answer.\n"
    "usage: zorvan-bench-modbus-device --holding N IMPORT [--gaps]\n"
    "  Serves one device of N UInt16 holding register tags in a row (N up to\n"
    "  65536); with --gaps it lacks the 50th register of each hundred.\n";

constexpr std::uint64_t kMaxTagsPerBlock = 40;  // 40 register tags take 90 registers, within 125
constexpr int kGap = 20;
constexpr std::uint64_t kMaxDevices = 100;

struct RegisterType {
    const char* name;
    int words;
};
constexpr RegisterType kRegisterTypes[] = {{"UInt16", 1}, {"Float32", 2}, {"Int32MLE", 2}, {"Float64", 4}};
constexpr const char* kMemaddress[] = {"000000", "100000", "400000", "300000"};
constexpr int kFunctionCode[] = {1, 2, 3, 4};

/// Places one device's tags, fills its server and returns its device record's
/// text; adds its blocks to `blocks`.
std::string DescribeDevice(std::uint64_t tags, std::uint64_t perBlock, zorvan::testing::ModbusTestServer& server,
                           const std::string& name, std::uint64_t& blocks) {
    int next[4] = {0, 0, 0, 0};  // the next free 0-based address of each kind
    std::string text = "{\n\t\"id\": \"d_" + name +
                       "\",\n\t\"property\": {\n\t\t\"address\": \"127.0.0.1:" + std::to_string(server.Port()) +
                       "\",\n\t\t\"slaveid\": \"1\"\n\t},\n\t\"name\": \"" + name +
                       "\",\n\t\"type\": \"ModbusTCP\",\n\t\"tags\": {";
    for (std::uint64_t tag = 0; tag < tags; ++tag) {
        const std::uint64_t block = tag / perBlock;
        const std::size_t kind = block % 4;
        if (tag % perBlock == 0) {
            ++blocks;
            if (block >= 4) next[kind] += kGap;
        }
        const bool bits = kind < 2;
        const RegisterType type = bits ? RegisterType{"Bool", 1} : kRegisterTypes[tag % 4];
        for (int w = 0; w < type.words; ++w) {
            if (bits) {
                server.SetBit(kFunctionCode[kind], next[kind] + w, tag % 3 == 0);
            } else {
                server.SetRegister(kFunctionCode[kind], next[kind] + w, static_cast<std::uint16_t>(tag + w));
            }
        }
        const std::string id = "t_" + std::to_string(tag);
        text += std::string(tag == 0 ? "\n" : ",\n") + "\t\t\"" + id + "\": {\"id\": \"" + id + "\", \"name\": \"Tag" +
                std::to_string(tag) + "\", \"type\": \"" + type.name + "\", \"address\": \"" +
                std::to_string(next[kind] + 1) + "\", \"memaddress\": \"" + kMemaddress[kind] + "\"}";
        next[kind] += type.words;
    }
    text += "\n\t}\n}";
    return text;
}

/// The --holding device: `tags` UInt16 tags at 400001 on, their values set in `server`.
std::string DescribeHoldingDevice(std::uint64_t tags, zorvan::testing::ModbusTestServer& server) {
    std::string text =
        "{\n\t\"id\": \"d_bench\",\n\t\"property\": {\n\t\t\"address\": \"127.0.0.1:" + std::to_string(server.Port()) +
        "\",\n\t\t\"slaveid\": \"1\"\n\t},\n\t\"name\": \"bench\",\n\t\"type\": \"ModbusTCP\",\n\t\"tags\": {";
    for (std::uint64_t tag = 0; tag < tags; ++tag) {
        server.SetRegister(3, static_cast<int>(tag), static_cast<std::uint16_t>(tag));
        const std::string id = "t_" + std::to_string(tag);
        text += std::string(tag == 0 ? "\n" : ",\n") + "\t\t\"" + id + "\": {\"id\": \"" + id + "\", \"name\": \"Tag" +
                std::to_string(tag) + "\", \"type\": \"UInt16\", \"address\": \"" + std::to_string(tag + 1) +
                "\", \"memaddress\": \"400000\"}";
    }
    return text + "\n\t}\n}";
}

/// Serves `servers` until standard input ends, then prints the requests they received.
void ServeUntilInputEnds(const std::vector<std::unique_ptr<zorvan::testing::ModbusTestServer>>& servers) {
    while (std::getchar() != EOF) {
    }
    std::size_t requests = 0;
    for (const auto& server : servers) requests += server->Requests();
    std::printf("%zu\n", requests);
}

bool WriteImport(const char* path, const std::string& import) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(import.data(), 1, import.size(), file) != import.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "zorvan-bench-modbus-device: cannot write %s\n", path);
        return false;
    }
    return true;
}

int ServeHolding(int argc, char** argv) {
    std::uint64_t tags = 0;
    const bool gaps = argc == 5 && std::string_view(argv[4]) == "--gaps";
    if (argc < 4 || argc > 5 || (argc == 5 && !gaps) || !ParseDecimalCount(argv[2], tags) || tags == 0 ||
        tags > 65536) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    zorvan::testing::ModbusTestServer::Options options;
    if (gaps) {
        for (std::uint64_t missing = 49; missing < tags; missing += 100)
            options.exceptionAt.insert({3, static_cast<int>(missing)});
    }
    std::vector<std::unique_ptr<zorvan::testing::ModbusTestServer>> servers;
    servers.push_back(std::make_unique<zorvan::testing::ModbusTestServer>(options));
    if (!WriteImport(argv[3], "[\r\n" + DescribeHoldingDevice(tags, *servers.front()) + "\r\n]\r\n")) return 1;
    servers.front()->Start();
    std::printf("%u %zu\n", static_cast<unsigned>(servers.front()->Port()), options.exceptionAt.size());
    std::fflush(stdout);
    ServeUntilInputEnds(servers);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--holding") return ServeHolding(argc, argv);
    std::uint64_t tags = 0;
    std::uint64_t perBlock = 0;
    std::uint64_t deviceCount = 1;
    std::uint64_t silentCount = 0;
    if (argc < 4 || argc > 6 || !ParseDecimalCount(argv[1], tags) || !ParseDecimalCount(argv[2], perBlock) ||
        perBlock == 0 || perBlock > kMaxTagsPerBlock || (argc >= 5 && !ParseDecimalCount(argv[4], deviceCount)) ||
        deviceCount == 0 || deviceCount > kMaxDevices || (argc == 6 && !ParseDecimalCount(argv[5], silentCount)) ||
        silentCount > deviceCount) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    std::vector<std::unique_ptr<zorvan::testing::ModbusTestServer>> servers;
    std::uint64_t blocks = 0;
    std::string import = "[\r\n";
    for (std::uint64_t d = 0; d < deviceCount; ++d) {
        zorvan::testing::ModbusTestServer::Options options;
        if (d < silentCount) options.behaviour = zorvan::testing::ModbusTestServer::Behaviour::NeverAnswer;
        servers.push_back(std::make_unique<zorvan::testing::ModbusTestServer>(options));
        const std::uint64_t share = tags / deviceCount + (d < tags % deviceCount ? 1 : 0);
        const std::string name = deviceCount == 1 ? "bench" : "bench" + std::to_string(d + 1);
        if (d > 0) import += ",\r\n";
        import += DescribeDevice(share, perBlock, *servers.back(), name, blocks);
    }
    import += "\r\n]\r\n";
    if (!WriteImport(argv[3], import)) return 1;
    for (auto& server : servers) server->Start();
    std::printf("%u %llu\n", static_cast<unsigned>(servers.front()->Port()), static_cast<unsigned long long>(blocks));
    std::fflush(stdout);
    ServeUntilInputEnds(servers);
    return 0;
}
