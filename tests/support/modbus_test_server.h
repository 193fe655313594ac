// A Modbus TCP server on loopback for the probe's tests, with the faulty devices they need.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace zorvan::testing {

/// A Modbus TCP server on 127.0.0.1 at a port the system chooses, served by
/// libmodbus from a thread of the test process. Every address of the four
/// kinds exists and holds 0 until set.
class ModbusTestServer {
public:
    enum class Behaviour {
        Answer,       ///< answers every request for its unit id
        NeverAnswer,  ///< accepts connections and reads requests, but never answers
        GoAway,       ///< answers `answered` requests, then closes every connection and stops listening
        AnswerTwice,  ///< sends every answer twice
        /// The 1st, 3rd, 5th ... request gets exception 11, as a gateway
        /// gives it when its slave is late, and `delay` later its real
        /// answer; the others their answer at once.
        GatewayLateAnswer,
        /// Sends a well-formed answer with transaction id 0 (one holding
        /// register of 0xBAD0) on every new connection, before any request.
        FrameFirst,
        Trickle,              ///< sends every answer one byte at a time, `delay` apart
        ExceptionAfterDelay,  ///< answers every request with `exceptionCode`, `delay` late
        OtherUnit,            ///< answers every request, for any unit id, as unit `answerUnit`
        ShortAnswer,          ///< answers with one data byte fewer than asked for
        /// Answers nothing: after each request, sends well-formed frames with
        /// transaction id 0 (one holding register of 0xBAD0) without end,
        /// until the connection is closed.
        Flood,
        /// Answers every request, then sends 7 stray bytes in the same write:
        /// a header whose frame never comes.
        TrailingJunk,
        /// Sends 7 stray bytes that start no frame, then the answer, in one write.
        JunkFirst,
        FallSilent,  ///< answers `answered` requests, then reads requests but never answers
    };
    struct Options {
        int unitId = 1;  ///< requests for another unit are left unanswered
        Behaviour behaviour = Behaviour::Answer;
        std::size_t answered = 0;
        /// (function code, 0-based address): a request that covers one gets exception `exceptionCode`.
        std::set<std::pair<int, int>> exceptionAt;
        int exceptionCode = 2;
        std::chrono::milliseconds delay{0};
        int answerUnit = 0;
    };

    explicit ModbusTestServer(Options options);
    ModbusTestServer() : ModbusTestServer(Options{}) {}
    /// Stops the thread and closes every socket.
    ~ModbusTestServer();
    ModbusTestServer(const ModbusTestServer&) = delete;
    ModbusTestServer& operator=(const ModbusTestServer&) = delete;

    /// Sets what the server holds, before Start or while it serves.
    void SetBit(int functionCode, int address, bool value);
    void SetRegister(int functionCode, int address, std::uint16_t value);
    /// Starts answering.
    void Start();

    std::uint16_t Port() const { return port_; }
    /// "127.0.0.1:PORT".
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    /// Requests received so far, for any unit.
    std::size_t Requests() const { return requests_.load(); }
    /// The function codes of the requests received so far.
    std::set<int> FunctionCodes() const;
    /// The transaction ids of the requests received so far, in order.
    std::vector<int> TransactionIds() const;

private:
    void Serve();
    /// Handles one request on `client`; false when the connection is to be closed.
    bool Handle(int client);
    /// The answer to `query` from what the server holds, with one data
    /// byte fewer when `shortBy` is 1.
    std::vector<std::uint8_t> AnswerFrame(const std::uint8_t* query, std::size_t shortBy = 0);
    /// Sleeps for `delay`, or less once the server is told to stop.
    void Pause(std::chrono::milliseconds delay) const;

    Options options_;
    modbus_t* context_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> requests_{0};
    mutable std::mutex seenMutex_;
    std::mutex mappingMutex_;  // values may change while the server answers
    std::set<int> functionCodes_;
    std::vector<int> transactionIds_;
    bool gone_ = false;
    std::thread thread_;
};

}  // namespace zorvan::testing
