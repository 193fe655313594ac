// Reading registers from one unit of a Modbus TCP device over our own framing.
#include "modbus_tcp_reader.h"

#include <algorithm>
#include <cstddef>

#include "socket_connect.h"
#include "socket_system.h"
#include "tag_probe.h"

namespace zorvan {
namespace {

/// What one receive takes at most: a few frames' worth, so that a device
/// that floods the connection is looked at between receives.
constexpr std::size_t kReceiveChunk = 4096;

/// What is taken before a request at most: a device that floods does not
/// hold the request back, and its frames are discarded as they come.
constexpr std::size_t kMaxLeftovers = 16 * kReceiveChunk;

/// Discarded frames shown one by one per request; the rest are counted.
constexpr std::size_t kDiscardsShown = 3;

/// Leftover bytes shown in hex; the rest are counted.
constexpr std::size_t kStrayBytesShown = 32;

/// Whether the MBAP header at `at` in `bytes` can start a Modbus TCP
/// frame: protocol 0 and a length that a frame can have.
bool StartsAFrame(std::span<const std::uint8_t> bytes, std::size_t at) {
    const auto header = bytes.subspan(at).first<kMbapHeaderLength>();
    return header[2] == 0 && header[3] == 0 && FrameBodyLength(header).has_value();
}

/// How many bytes at the start of `bytes` (of at least a header's length)
/// come before anything that can start a frame: the stray bytes to skip.
/// The last bytes that may yet begin a header stay.
std::size_t StrayBytesBeforeAFrame(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at + kMbapHeaderLength <= bytes.size() && !StartsAFrame(bytes, at)) ++at;
    return at;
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

ModbusTcpReader::Received ModbusTcpReader::ReceiveMore(Clock::time_point deadline, const StopCheck& stop) {
    // A device that keeps sending keeps the socket ready: the deadline is
    // asked here, not only by the wait, so that it bounds the whole answer.
    if (Clock::now() >= deadline) return {Received::End::TimedOut, 0};
    const Waited waited = WaitForSocket(socket_, false, deadline, stop);
    switch (waited.end) {
        case Waited::End::Ready: break;
        case Waited::End::TimedOut: return {Received::End::TimedOut, 0};
        case Waited::End::Stopped: return {Received::End::Stopped, 0};
        case Waited::End::Failed: return {Received::End::Failed, waited.systemError};
    }
    std::uint8_t chunk[kReceiveChunk];
    ClearSocketError();
    const long got = ReceiveSome(socket_, chunk, sizeof chunk);
    if (got == 0) return {Received::End::Closed, 0};
    if (got < 0) {
        const int error = LastSocketError();
        if (WouldBlock(error)) return {Received::End::Bytes, 0};
        return {Received::End::Failed, error};
    }
    received_.insert(received_.end(), chunk, chunk + got);
    return {Received::End::Bytes, 0};
}

std::size_t ModbusTcpReader::DiscardLeftovers() {
    // Whatever came after the last answer answers nothing: it is taken as
    // it is, never waited for, so that junk costs no timeout.
    while (socket_ >= 0 && received_.size() < kMaxLeftovers &&
           WaitForSocket(socket_, false, Clock::now(), {}).end == Waited::End::Ready) {
        const Received got = ReceiveMore(Clock::time_point::max(), {});
        if (got.end == Received::End::Bytes) continue;
        Log("the connection was closed: connecting afresh");
        Disconnect();
    }
    if (received_.empty()) return 0;
    const std::size_t size = received_.size();
    const std::span<const std::uint8_t> shown(received_.data(), std::min(size, kStrayBytesShown));
    Log("<- " + HexBytes(shown) + (size > shown.size() ? " ..." : "") + " discarded: " + std::to_string(size) +
        (size == 1 ? " byte" : " bytes") + " left on the connection before the request");
    received_.clear();
    return 1;
}

void ModbusTcpReader::Disconnect() {
    received_.clear();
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

ReadOutcome ModbusTcpReader::AwaitAnswer(const ReadRequest& request, Clock::time_point deadline, const StopCheck& stop,
                                         std::size_t& discarded) {
    using Status = ReadOutcome::Status;
    std::size_t shown = discarded;  // what was left before the request is always shown
    const auto counted = [&](ReadOutcome outcome) {
        if (const std::size_t more = discarded - shown; more > 0)
            Log(std::to_string(more) + (more == 1 ? " more frame" : " more frames") + " discarded, not shown");
        outcome.discarded = discarded;
        return outcome;
    };
    for (;;) {
        while (received_.size() >= kMbapHeaderLength) {
            if (const std::size_t stray = StrayBytesBeforeAFrame(received_); stray > 0) {
                const std::span<const std::uint8_t> bytes(received_.data(), stray);
                if (++discarded <= kDiscardsShown) {
                    ++shown;
                    Log("<- " + HexBytes(bytes.first(std::min(stray, kStrayBytesShown))) +
                        (stray > kStrayBytesShown ? " ..." : "") + " discarded: " + std::to_string(stray) +
                        (stray == 1 ? " stray byte" : " stray bytes") + ", no Modbus TCP frame");
                }
                received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(stray));
                continue;
            }
            const auto body =
                FrameBodyLength(std::span<const std::uint8_t, kMbapHeaderLength>(received_.data(), kMbapHeaderLength));
            const std::size_t length = kMbapHeaderLength + body.value_or(0);
            if (received_.size() < length) break;
            const std::vector<std::uint8_t> frame(received_.begin(), received_.begin() + length);
            received_.erase(received_.begin(), received_.begin() + length);
            const DecodedAnswer decoded = DecodeReadAnswer(frame, request);
            if (!decoded.belongs) {
                if (++discarded <= kDiscardsShown) {
                    ++shown;
                    Log("<- " + HexBytes(frame) + " discarded: " + decoded.whyNot);
                }
                continue;
            }
            Log("<- " + HexBytes(frame));
            if (decoded.outcome.status != Status::Read) Log("<- " + FailureReason(decoded.outcome));
            return counted(decoded.outcome);
        }
        const Received got = ReceiveMore(deadline, stop);
        if (got.end == Received::End::Bytes) continue;
        if (!received_.empty()) Log("<- " + HexBytes(received_) + " (incomplete)");
        switch (got.end) {
            case Received::End::TimedOut: return Failed(counted(OutcomeOf(Status::Timeout)));
            case Received::End::Stopped: return Failed(counted(OutcomeOf(Status::Stopped)));
            case Received::End::Closed: return Failed(counted(OutcomeOf(Status::ConnectionLost)));
            case Received::End::Failed: return Failed(counted(OutcomeOf(NameRequestFailure(got.systemError))));
            case Received::End::Bytes: break;
        }
    }
}

ReadOutcome ModbusTcpReader::Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) {
    if (stop && stop()) return OutcomeOf(ReadOutcome::Status::Stopped);
    if (auto failure = EnsureConnected(stop)) return *failure;
    std::size_t discarded = DiscardLeftovers();
    const auto withDiscards = [&](ReadOutcome outcome) {
        outcome.discarded = discarded;
        return outcome;
    };
    if (stop && stop()) return withDiscards(OutcomeOf(ReadOutcome::Status::Stopped));
    if (auto failure = EnsureConnected(stop)) return withDiscards(*failure);
    lastTransaction_ = lastTransaction_ == 0xFFFF ? 1 : static_cast<std::uint16_t>(lastTransaction_ + 1);
    const ReadRequest request{lastTransaction_, unitId_, kind, start, count};
    const ReadRequestFrame frame = MakeReadRequest(request);
    Log("-> " + HexBytes(frame));
    const auto deadline = Clock::now() + timeout_;
    if (auto failure = SendAll(socket_, frame, deadline, stop)) return Failed(withDiscards(*failure));
    return AwaitAnswer(request, deadline, stop, discarded);
}

}  // namespace zorvan
