#include "modbus_tcp_reader.h"

#include <modbus.h>

#include <cerrno>
#include <stdexcept>

namespace zorvan {
namespace {

void SetTimeouts(modbus_t* context, std::chrono::milliseconds timeout) {
    const auto seconds = static_cast<std::uint32_t>(timeout.count() / 1000);
    const auto microseconds = static_cast<std::uint32_t>(timeout.count() % 1000 * 1000);
    modbus_set_response_timeout(context, seconds, microseconds);
    modbus_set_byte_timeout(context, seconds, microseconds);
}

}  // namespace

ModbusTcpReader::ModbusTcpReader(const std::string& host, std::uint16_t port, int unitId,
                                 std::chrono::milliseconds timeout) {
    const std::string service = std::to_string(port);
    context_ = modbus_new_tcp_pi(host.c_str(), service.c_str());
    if (context_ == nullptr) throw std::runtime_error("cannot set up a Modbus TCP connection to " + host);
    if (modbus_set_slave(context_, unitId) != 0) {
        modbus_free(context_);
        throw std::runtime_error("unit id " + std::to_string(unitId) + " is outside 0 to 255");
    }
    SetTimeouts(context_, timeout);
}

ModbusTcpReader::~ModbusTcpReader() {
    if (connected_) modbus_close(context_);
    modbus_free(context_);
}

std::optional<ReadOutcome> ModbusTcpReader::EnsureConnected() {
    if (connected_) return std::nullopt;
    if (modbus_connect(context_) == 0) {
        connected_ = true;
        return std::nullopt;
    }
    const int error = errno;  // libmodbus has closed the socket of the failed connect
    ReadOutcome failure;
    failure.status = error == ETIMEDOUT || error == EINPROGRESS ? ReadOutcome::Status::Timeout
                                                                : ReadOutcome::Status::ConnectionRefused;
    return failure;
}

ReadOutcome ModbusTcpReader::Failed(int error) {
    ReadOutcome outcome;
    const int code = error - MODBUS_ENOBASE;
    if (code >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION && code < MODBUS_EXCEPTION_MAX) {
        outcome.status = ReadOutcome::Status::Exception;
        outcome.exceptionCode = code;
        return outcome;
    }
    outcome.status = error == ETIMEDOUT ? ReadOutcome::Status::Timeout : ReadOutcome::Status::ConnectionLost;
    // A late answer must not be taken for the next request's.
    modbus_close(context_);
    connected_ = false;
    return outcome;
}

ReadOutcome ModbusTcpReader::Read(RegisterKind kind, std::uint16_t start, std::uint16_t count) {
    if (auto failure = EnsureConnected()) return *failure;
    ReadOutcome outcome;
    outcome.words.resize(count);
    int read = -1;
    if (HoldsBits(kind)) {
        std::vector<std::uint8_t> bits(count);
        read = kind == RegisterKind::Coil ? modbus_read_bits(context_, start, count, bits.data())
                                          : modbus_read_input_bits(context_, start, count, bits.data());
        for (std::size_t i = 0; i < bits.size(); ++i) outcome.words[i] = bits[i] != 0 ? 1 : 0;
    } else {
        read = kind == RegisterKind::HoldingRegister
                   ? modbus_read_registers(context_, start, count, outcome.words.data())
                   : modbus_read_input_registers(context_, start, count, outcome.words.data());
    }
    if (read != count) return Failed(read == -1 ? errno : EMBMDATA);
    return outcome;
}

}  // namespace zorvan
