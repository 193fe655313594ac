// Reading registers from one unit of a Modbus TCP device over our own framing.
#include "modbus_tcp_reader.h"

#include "socket_connect.h"
#include "socket_system.h"
#include "tag_probe.h"

namespace zorvan {
namespace {

constexpr std::size_t kMaxFrameLength = 260;

/// How receiving one frame ended.
struct ReceivedFrame {
    enum class End : std::uint8_t { Frame, TimedOut, Stopped, Closed, Failed, Unframed };
    End end = End::Frame;
    int systemError = 0;              ///< for Failed
    std::vector<std::uint8_t> bytes;  ///< the frame, or as much of it as came
};

/// Receives `size` more bytes onto `received.bytes`, never more, so that the
/// next frame stays on the connection.
ReceivedFrame::End ReceiveExactly(int socket, std::size_t size, Clock::time_point deadline, const StopCheck& stop,
                                  ReceivedFrame& received) {
    using End = ReceivedFrame::End;
    const std::size_t goal = received.bytes.size() + size;
    while (received.bytes.size() < goal) {
        const Waited waited = WaitForSocket(socket, false, deadline, stop);
        switch (waited.end) {
            case Waited::End::Ready: break;
            case Waited::End::TimedOut: return End::TimedOut;
            case Waited::End::Stopped: return End::Stopped;
            case Waited::End::Failed: received.systemError = waited.systemError; return End::Failed;
        }
        std::uint8_t chunk[kMaxFrameLength];
        ClearSocketError();
        const long got = ReceiveSome(socket, chunk, goal - received.bytes.size());
        if (got == 0) return End::Closed;
        if (got < 0) {
            const int error = LastSocketError();
            if (WouldBlock(error)) continue;
            received.systemError = error;
            return End::Failed;
        }
        received.bytes.insert(received.bytes.end(), chunk, chunk + got);
    }
    return End::Frame;
}

/// Receives one whole frame, its end told by its header's length field,
/// until `deadline`.
ReceivedFrame ReceiveFrame(int socket, Clock::time_point deadline, const StopCheck& stop) {
    ReceivedFrame received;
    received.end = ReceiveExactly(socket, kMbapHeaderLength, deadline, stop, received);
    if (received.end != ReceivedFrame::End::Frame) return received;
    const auto body =
        FrameBodyLength(std::span<const std::uint8_t, kMbapHeaderLength>(received.bytes.data(), kMbapHeaderLength));
    if (!body) {
        received.end = ReceivedFrame::End::Unframed;
        return received;
    }
    received.end = ReceiveExactly(socket, *body, deadline, stop, received);
    return received;
}

/// Sends all of `bytes` until `deadline`: nullopt, or why not.
std::optional<ReadOutcome> SendAll(int socket, std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                                   const StopCheck& stop) {
    ReadOutcome failure;
    while (!bytes.empty()) {
        ClearSocketError();
        const long sent = SendSome(socket, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
            continue;
        }
        const int error = LastSocketError();
        if (!WouldBlock(error)) {
            failure.status = NameRequestFailure(error);
            return failure;
        }
        const Waited waited = WaitForSocket(socket, true, deadline, stop);
        switch (waited.end) {
            case Waited::End::Ready: continue;
            case Waited::End::TimedOut: failure.status = ReadOutcome::Status::Timeout; return failure;
            case Waited::End::Stopped: failure.status = ReadOutcome::Status::Stopped; return failure;
            case Waited::End::Failed: failure.status = NameRequestFailure(waited.systemError); return failure;
        }
    }
    return std::nullopt;
}

ReadOutcome Outcome(ReadOutcome::Status status, std::string detail = {}) {
    ReadOutcome outcome;
    outcome.status = status;
    outcome.detail = std::move(detail);
    return outcome;
}

}  // namespace

ModbusTcpReader::ModbusTcpReader(std::string host, std::uint16_t port, std::uint8_t unitId,
                                 std::chrono::milliseconds timeout, FrameLog log, NameLookup lookup)
    : host_(std::move(host)),
      port_(port),
      unitId_(unitId),
      timeout_(timeout),
      log_(std::move(log)),
      lookup_(std::move(lookup)) {}

ModbusTcpReader::~ModbusTcpReader() { Disconnect(); }

void ModbusTcpReader::Log(const std::string& line) const {
    if (log_) log_(line);
}

std::optional<ReadOutcome> ModbusTcpReader::EnsureConnected(const StopCheck& stop) {
    if (socket_ >= 0) return std::nullopt;
    if (!found_) {
        HostLookup found = LookUpHost(host_, port_, lookup_, timeout_, stop);
        if (found.failure) {
            const ReadOutcome failure = *found.failure;
            const bool tooLong = failure.status == ReadOutcome::Status::HostNameTooLong;
            Log("look up" + (tooLong ? std::string() : " " + host_) + ": " + FailureReason(failure));
            // A stopped lookup found nothing, not even a failure.
            if (failure.status == ReadOutcome::Status::Stopped) return failure;
        }
        found_ = std::move(found);
    }
    if (found_->failure) return *found_->failure;
    const ConnectAttempt attempt = ConnectTcp(found_->addresses, timeout_, stop);
    if (attempt.socket >= 0) {
        socket_ = attempt.socket;
        lastTransaction_ = 0;
        return std::nullopt;
    }
    const ReadOutcome failure = NameConnectFailure(attempt, timeout_);
    Log("connect " + host_ + ":" + std::to_string(port_) + ": " + FailureReason(failure));
    return failure;
}

void ModbusTcpReader::DrainLeftovers(const StopCheck& stop) {
    const auto deadline = Clock::now() + timeout_;
    while (socket_ >= 0 && WaitForSocket(socket_, false, Clock::now(), {}).end == Waited::End::Ready) {
        const ReceivedFrame left = ReceiveFrame(socket_, deadline, stop);
        if (!left.bytes.empty()) {
            Log("<- " + HexBytes(left.bytes) + " discarded: left on the connection before the request");
        }
        if (left.end == ReceivedFrame::End::Frame) continue;
        if (left.end == ReceivedFrame::End::Closed || left.end == ReceivedFrame::End::Failed) {
            Log("the connection was closed: connecting afresh");
        } else if (left.end != ReceivedFrame::End::Stopped) {
            Log("what was left on the connection is no whole frame: connecting afresh");
        }
        Disconnect();
    }
}

void ModbusTcpReader::Disconnect() {
    if (socket_ < 0) return;
    CloseSocket(socket_);
    socket_ = -1;
}

ReadOutcome ModbusTcpReader::Failed(ReadOutcome outcome) {
    Log("<- " + FailureReason(outcome));
    // Whatever comes later on this connection is no longer any request's.
    Disconnect();
    return outcome;
}

ReadOutcome ModbusTcpReader::AwaitAnswer(const ReadRequest& request, Clock::time_point deadline,
                                         const StopCheck& stop) {
    using End = ReceivedFrame::End;
    using Status = ReadOutcome::Status;
    for (;;) {
        const ReceivedFrame received = ReceiveFrame(socket_, deadline, stop);
        if (received.end != End::Frame) {
            if (!received.bytes.empty()) Log("<- " + HexBytes(received.bytes) + " (incomplete)");
            switch (received.end) {
                case End::TimedOut: return Failed(Outcome(Status::Timeout));
                case End::Stopped: return Failed(Outcome(Status::Stopped));
                case End::Closed: return Failed(Outcome(Status::ConnectionLost));
                case End::Failed: return Failed(Outcome(NameRequestFailure(received.systemError)));
                case End::Unframed: {
                    const int field = received.bytes[4] << 8 | received.bytes[5];
                    return Failed(
                        Outcome(Status::Malformed, "frame length field " + std::to_string(field) + ", not 2 to 254"));
                }
                case End::Frame: break;
            }
        }
        const DecodedAnswer decoded = DecodeReadAnswer(received.bytes, request);
        if (!decoded.belongs) {
            Log("<- " + HexBytes(received.bytes) + " discarded: " + decoded.whyNot);
            continue;
        }
        Log("<- " + HexBytes(received.bytes));
        if (decoded.outcome.status != Status::Read) Log("<- " + FailureReason(decoded.outcome));
        return decoded.outcome;
    }
}

ReadOutcome ModbusTcpReader::Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) {
    if (stop && stop()) return Outcome(ReadOutcome::Status::Stopped);
    if (auto failure = EnsureConnected(stop)) return *failure;
    DrainLeftovers(stop);
    if (stop && stop()) return Outcome(ReadOutcome::Status::Stopped);
    if (auto failure = EnsureConnected(stop)) return *failure;
    lastTransaction_ = lastTransaction_ == 0xFFFF ? 1 : static_cast<std::uint16_t>(lastTransaction_ + 1);
    const ReadRequest request{lastTransaction_, unitId_, kind, start, count};
    const ReadRequestFrame frame = MakeReadRequest(request);
    Log("-> " + HexBytes(frame));
    const auto deadline = Clock::now() + timeout_;
    if (auto failure = SendAll(socket_, frame, deadline, stop)) return Failed(*failure);
    return AwaitAnswer(request, deadline, stop);
}

}  // namespace zorvan
