#include "modbus_tcp_reader.h"

#include <modbus.h>

#include <stdexcept>

#include "modbus_frame.h"
#include "socket_connect.h"
#include "tag_probe.h"

namespace zorvan {
namespace {

void SetTimeouts(modbus_t* context, std::chrono::milliseconds timeout) {
    const auto seconds = static_cast<std::uint32_t>(timeout.count() / 1000);
    const auto microseconds = static_cast<std::uint32_t>(timeout.count() % 1000 * 1000);
    modbus_set_response_timeout(context, seconds, microseconds);
    modbus_set_byte_timeout(context, seconds, microseconds);
}

}  // namespace

ModbusTcpReader::ModbusTcpReader(std::string host, std::uint16_t port, std::uint8_t unitId,
                                 std::chrono::milliseconds timeout, FrameLog log)
    : host_(std::move(host)), port_(port), unitId_(unitId), timeout_(timeout), log_(std::move(log)) {
    // The context only frames and times requests; the socket is ours.
    context_ = modbus_new_tcp_pi(host_.c_str(), std::to_string(port_).c_str());
    if (context_ == nullptr) throw std::runtime_error("cannot set up a Modbus TCP connection to " + host_);
    SetTimeouts(context_, timeout_);
}

ModbusTcpReader::~ModbusTcpReader() {
    Disconnect();
    modbus_free(context_);
}

void ModbusTcpReader::Log(const std::string& line) const {
    if (log_) log_(line);
}

std::optional<ReadOutcome> ModbusTcpReader::EnsureConnected() {
    if (connected_) return std::nullopt;
    const ConnectAttempt attempt = ConnectTcp(host_, port_, timeout_);
    if (attempt.socket >= 0) {
        modbus_set_socket(context_, attempt.socket);
        connected_ = true;
        return std::nullopt;
    }
    ReadOutcome failure;
    failure.status = NameConnectFailure(attempt, timeout_);
    Log("connect " + host_ + ":" + std::to_string(port_) + ": " + FailureReason(failure));
    return failure;
}

void ModbusTcpReader::Disconnect() {
    if (!connected_) return;
    modbus_close(context_);  // closes our socket
    connected_ = false;
}

ReadOutcome ModbusTcpReader::Failed(int systemError) {
    ReadOutcome outcome;
    outcome.status = NameRequestFailure(systemError);
    Log("<- " + FailureReason(outcome));
    // A late answer must not be taken for the next request's.
    Disconnect();
    return outcome;
}

ReadOutcome ModbusTcpReader::Read(RegisterKind kind, std::uint16_t start, std::uint16_t count) {
    if (auto failure = EnsureConnected()) return *failure;
    const ReadRequestFrame request = MakeReadRequest(unitId_, kind, start, count);
    Log("-> " + HexBytes(request));
    constexpr std::size_t kUnitAt = 6;  // libmodbus takes the unit id and the PDU and adds the header
    ClearSocketError();
    if (modbus_send_raw_request(context_, request.data() + kUnitAt, static_cast<int>(request.size() - kUnitAt)) < 0) {
        return Failed(LastSocketError());
    }
    std::uint8_t answer[MODBUS_TCP_MAX_ADU_LENGTH];
    ClearSocketError();
    const int length = modbus_receive_confirmation(context_, answer);
    if (length < 0) return Failed(LastSocketError());
    const std::span<const std::uint8_t> frame(answer, static_cast<std::size_t>(length));
    Log("<- " + HexBytes(frame));
    ReadOutcome outcome = DecodeReadAnswer(frame, unitId_, kind, count);
    if (outcome.status == ReadOutcome::Status::ConnectionLost) Disconnect();
    return outcome;
}

}  // namespace zorvan
