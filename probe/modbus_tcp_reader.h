// Reading registers from one unit of a Modbus TCP device over our own framing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host_lookup.h"
#include "modbus_frame.h"
#include "register_reader.h"

namespace zorvan {

/// Takes one line about the frames a reader sends and receives, for
/// showing an engineer what the device said.
using FrameLog = std::function<void(std::string_view line)>;

/// A RegisterReader for one unit of a Modbus TCP device.
///
/// It looks the host up once, on the first request, and connects then and
/// after a connection was dropped, each within `timeout`. Every request
/// carries the next transaction id of its connection (1, 2, ...), and only
/// an answer with that id, protocol 0, the unit, the function code and the
/// length asked for is taken: any other frame is discarded and named, and
/// whatever is left on the connection before a request is sent is
/// discarded at once, unwaited for. `timeout` bounds the whole answer,
/// however slowly it comes and however many frames that answer nothing
/// come before it, and every wait asks the caller's stop check. Each
/// outcome counts what was discarded on its way (ReadOutcome::discarded). After a timeout, a lost connection or
/// a frame whose end cannot be told the connection is dropped, so that the
/// next request connects afresh.
///
/// It frames requests and answers itself rather than through libmodbus
/// 3.1.6, which refuses to send unit ids 248 to 254, checks no unit id on
/// TCP, bounds only the gap between two bytes on Windows, gives up a request
/// at the first frame of another transaction, and cannot be stopped while
/// it waits. It only ever sends function codes 01 to 04.
///
/// `log`, when set, hears each frame in hex ("-> 00 01 ..." sent, "<- 00 01
/// ..." received, with "discarded: why" after a frame not taken, the first
/// few of a request one by one and then their count) and each failure.
class ModbusTcpReader final : public RegisterReader {
public:
    /// `lookup` looks host names up (the system's when empty).
    ModbusTcpReader(std::string host, std::uint16_t port, std::uint8_t unitId, std::chrono::milliseconds timeout,
                    FrameLog log = {}, NameLookup lookup = {});
    ~ModbusTcpReader() override;
    ModbusTcpReader(const ModbusTcpReader&) = delete;
    ModbusTcpReader& operator=(const ModbusTcpReader&) = delete;

    ReadOutcome Read(RegisterKind kind, std::uint16_t start, std::uint16_t count, const StopCheck& stop) override;
    bool Connected() const override { return socket_ >= 0; }

private:
    /// Looks the host up once and connects when not connected; the failure
    /// when that does not work.
    std::optional<ReadOutcome> EnsureConnected(const StopCheck& stop);
    /// How one receive onto `received_` ended.
    struct Received {
        enum class End : std::uint8_t { Bytes, TimedOut, Stopped, Closed, Failed };
        End end = End::Bytes;
        int systemError = 0;  ///< for Failed
    };
    /// Receives what has come, waiting for it until `deadline`; once the
    /// deadline has passed, TimedOut without looking.
    Received ReceiveMore(std::chrono::steady_clock::time_point deadline, const StopCheck& stop);
    /// Takes what is left on the connection (after an answer, or sent
    /// before any request) without waiting, and discards it: 1 when there
    /// was any, else 0. Drops the connection when it has been closed.
    std::size_t DiscardLeftovers();
    /// Waits for the answer to `request` until `deadline`, discarding (and
    /// counting onto `discarded`) every frame that is not its answer.
    ReadOutcome AwaitAnswer(const ReadRequest& request, std::chrono::steady_clock::time_point deadline,
                            const StopCheck& stop, std::size_t& discarded);
    /// Drops the connection, so that the next request connects afresh.
    void Disconnect();
    /// Says `outcome`, drops the connection and returns it.
    ReadOutcome Failed(ReadOutcome outcome);
    void Log(const std::string& line) const;

    std::string host_;
    std::uint16_t port_;
    std::uint8_t unitId_;
    std::chrono::milliseconds timeout_;
    FrameLog log_;
    NameLookup lookup_;
    std::optional<HostLookup> found_;  ///< once looked up, for the reader's life
    int socket_ = -1;
    std::vector<std::uint8_t> received_;  ///< received on this connection, not yet taken
    std::uint16_t lastTransaction_ = 0;   ///< of the current connection
};

}  // namespace zorvan
