// A Modbus TCP server on loopback for the probe's tests, with the faulty devices they need.
#include "modbus_test_server.h"

#include <modbus.h>

#include "test_sockets.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zorvan::testing {
namespace {

// Covers the whole 16-bit address range, so each table has an entry for any address a request can
// name; the loops in AnswerFrame still stop at this bound when start plus count runs past it.
constexpr int kAddresses = 65536;

}  // namespace

ModbusTestServer::ModbusTestServer(Options options) : options_(std::move(options)) {
    // Port 0 lets the system pick a free port; once listening, the constructor reads the chosen
    // one back with getsockname.
    context_ = modbus_new_tcp("127.0.0.1", 0);
    // Coils, discrete inputs, holding registers and input registers each get 65536 entries from
    // address 0, all starting at 0.
    mapping_ = modbus_mapping_new_start_address(0, kAddresses, 0, kAddresses, 0, kAddresses, 0, kAddresses);
    if (context_ == nullptr || mapping_ == nullptr) throw std::runtime_error("cannot set up the test server");
    // Listening happens here rather than in Start, so Port is known at once and connects wait in
    // the backlog of 8 until the thread runs.
    listener_ = modbus_tcp_listen(context_, 8);
    if (listener_ < 0) throw std::runtime_error("the test server cannot listen");
    sockaddr_in bound{};
    SocketLength length = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
}

ModbusTestServer::~ModbusTestServer() {
    // Serve, Pause and the Flood and Trickle loops all check stop_, so the thread leaves them and
    // the join can return.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // listener_ is -1 once GoAway has closed it.
    if (listener_ >= 0) CloseTestSocket(listener_);
    modbus_mapping_free(mapping_);
    modbus_free(context_);
}

// Function code 1 writes a coil and any other value writes a discrete input; address must lie in
// 0..65535.
void ModbusTestServer::SetBit(int functionCode, int address, bool value) {
    const std::lock_guard lock(mappingMutex_);
    auto* bits = functionCode == 1 ? mapping_->tab_bits : mapping_->tab_input_bits;
    bits[address] = value ? 1 : 0;
}

// Function code 3 writes a holding register and any other value writes an input register; address
// must lie in 0..65535.
void ModbusTestServer::SetRegister(int functionCode, int address, std::uint16_t value) {
    const std::lock_guard lock(mappingMutex_);
    auto* registers = functionCode == 3 ? mapping_->tab_registers : mapping_->tab_input_registers;
    registers[address] = value;
}

std::set<int> ModbusTestServer::FunctionCodes() const {
    const std::lock_guard lock(seenMutex_);
    return functionCodes_;
}

// Call it once: a second call assigns to a still joinable std::thread, which terminates the
// program.
void ModbusTestServer::Start() {
    thread_ = std::thread([this] { Serve(); });
}

// A single-threaded loop over the listener and every accepted client, waking at least every 20 ms;
// clients are handled one at a time, so a behaviour that pauses holds up the others.
void ModbusTestServer::Serve() {
    std::vector<int> clients;
    while (!stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        int highest = -1;
        // After GoAway has closed the listener, it is left out of the set.
        if (!gone_) {
            AddToSet(listener_, readable);
            highest = listener_;
        }
        for (int client : clients) {
            AddToSet(client, readable);
            highest = std::max(highest, client);
        }
        timeval wait{0, 20000};  // look at stop_ every 20 ms
        // A timeout or an error just loops back to check stop_; with no sockets at all, highest
        // stays -1 and select only waits.
        if (select(highest + 1, &readable, nullptr, nullptr, &wait) <= 0) continue;
        if (!gone_ && FD_ISSET(listener_, &readable)) {
            // modbus_tcp_accept takes the socket by pointer, so passing a copy leaves listener_
            // itself untouched.
            int listener = listener_;
            const int client = modbus_tcp_accept(context_, &listener);
            if (client >= 0) clients.push_back(client);
            // Frames sent back to back go out at once, not held for the probe's acknowledgement.
            const int noDelay = 1;
            if (client >= 0)
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
            if (client >= 0 && options_.behaviour == Behaviour::FrameFirst) {
                // An MBAP header with transaction id 0, protocol 0 and length 5 (unit id, function
                // code 3, byte count 2 and two data bytes), then the register value 0xBAD0.
                const std::uint8_t unsolicited[] = {0, 0, 0,    0,   0, 5, static_cast<std::uint8_t>(options_.unitId),
                                                    3, 2, 0xBA, 0xD0};
                SendTestBytes(client, unsolicited, sizeof unsolicited);
            }
        }
        // Only clients that select marked readable are read; when Handle returns false, the socket
        // is closed and erase yields the next client.
        for (auto it = clients.begin(); it != clients.end();) {
            if (FD_ISSET(*it, &readable) && !Handle(*it)) {
                CloseTestSocket(*it);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
        // GoAway drops every other connection too, not just the one whose request set gone_.
        if (gone_) {
            for (int client : clients) CloseTestSocket(client);
            clients.clear();
        }
    }
    // The listener stays open here and is closed by the destructor.
    for (int client : clients) CloseTestSocket(client);
}

std::vector<int> ModbusTestServer::TransactionIds() const {
    const std::lock_guard lock(seenMutex_);
    return transactionIds_;
}

void ModbusTestServer::Pause(std::chrono::milliseconds delay) const {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// For FC3 at start 9 with count 2, the data is four bytes, high byte first for each register;
// length is then 3 + 4 = 7 and the frame is 9 + 4 = 13 bytes. Function codes 1 and 2 read bits,
// and any other code reads registers.
std::vector<std::uint8_t> ModbusTestServer::AnswerFrame(const std::uint8_t* query, std::size_t shortBy) {
    // MBAP header: the unit id at 6, then function code, address and count.
    const int functionCode = query[7];
    const int start = query[8] << 8 | query[9];
    const int count = query[10] << 8 | query[11];
    std::vector<std::uint8_t> data;
    {
        const std::lock_guard lock(mappingMutex_);
        if (functionCode <= 2) {
            const auto* bits = functionCode == 1 ? mapping_->tab_bits : mapping_->tab_input_bits;
            // Bits are packed least significant first: count 10 gives (10 + 7) / 8 = 2 bytes, with
            // bit i in byte i / 8 at position i % 8.
            data.assign(static_cast<std::size_t>((count + 7) / 8), 0);
            for (int i = 0; i < count && start + i < kAddresses; ++i) {
                if (bits[start + i] != 0)
                    data[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1 << (i % 8));
            }
        } else {
            // Function code 3 reads holding registers, and any other code reads input registers.
            const auto* registers = functionCode == 3 ? mapping_->tab_registers : mapping_->tab_input_registers;
            for (int i = 0; i < count && start + i < kAddresses; ++i) {
                data.push_back(static_cast<std::uint8_t>(registers[start + i] >> 8));
                data.push_back(static_cast<std::uint8_t>(registers[start + i] & 0xFF));
            }
        }
    }
    // The clamp keeps an empty data vector from being erased past its start; the byte count below
    // then reports the shortened size.
    data.erase(data.end() - static_cast<std::ptrdiff_t>(std::min(shortBy, data.size())), data.end());
    const std::size_t length = 3 + data.size();  // unit id, function code, byte count, data
    // The transaction id and unit id come from the query; the protocol id is 0.
    const std::uint8_t header[] = {query[0],
                                   query[1],
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length & 0xFF),
                                   query[6],
                                   static_cast<std::uint8_t>(functionCode),
                                   static_cast<std::uint8_t>(data.size())};
    std::vector<std::uint8_t> frame(sizeof header + data.size());
    std::copy(std::begin(header), std::end(header), frame.begin());
    std::copy(data.begin(), data.end(), frame.begin() + sizeof header);
    return frame;
}

namespace {

// Length 3 covers the unit id, the function code with its high bit set, and the exception code.
std::vector<std::uint8_t> ExceptionFrame(const std::uint8_t* query, int code) {
    return {query[0],
            query[1],
            0,
            0,
            0,
            3,
            query[6],
            static_cast<std::uint8_t>(query[7] | 0x80),
            static_cast<std::uint8_t>(code)};
}

bool Send(int client, const std::vector<std::uint8_t>& frame) {
    return SendTestBytes(client, frame.data(), frame.size());
}

}  // namespace

// The one libmodbus context is pointed at this client before receiving, so modbus_reply below
// answers on the same socket.
bool ModbusTestServer::Handle(int client) {
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    modbus_set_socket(context_, client);
    const int length = modbus_receive(context_, query);
    // Zero or less means the peer closed or the read failed, and the connection is dropped.
    if (length <= 0) return false;
    // Every request is counted, for any unit and on any connection; seen is this request's 1-based
    // number, which GoAway, FallSilent and GatewayLateAnswer test. With answered set to 2, the
    // third request is the first one left unanswered.
    const std::size_t seen = ++requests_;
    {
        const std::lock_guard lock(seenMutex_);
        // Logged before any behaviour decides, so requests that get no answer are logged too.
        functionCodes_.insert(query[7]);
        transactionIds_.push_back(query[0] << 8 | query[1]);
    }
    using enum Behaviour;
    const Behaviour behaviour = options_.behaviour;
    // Returning true keeps the connection open without answering.
    if (behaviour == NeverAnswer || (behaviour == FallSilent && seen > options_.answered)) return true;
    if (behaviour == GoAway && seen > options_.answered) {
        // Stop listening first, so that the client's next connect is refused.
        gone_ = true;
        CloseTestSocket(listener_);
        listener_ = -1;
        // Returning false makes Serve close this client; Serve then closes the others because
        // gone_ is set.
        return false;
    }
    // This is checked before the unit id test, so requests for any unit get an answer.
    if (behaviour == OtherUnit) {
        std::vector<std::uint8_t> answer = AnswerFrame(query);
        answer[6] = static_cast<std::uint8_t>(options_.answerUnit);
        return Send(client, answer);
    }
    // Requests for another unit are left unanswered, and the connection stays open.
    if (query[6] != options_.unitId) return true;
    if (behaviour == ExceptionAfterDelay) {
        Pause(options_.delay);
        return Send(client, ExceptionFrame(query, options_.exceptionCode));
    }
    const int functionCode = query[7];
    const int start = query[8] << 8 | query[9];
    const int count = query[10] << 8 | query[11];
    // This applies to every behaviour below: an entry (3, 10) and a request for start 8, count 4
    // cover addresses 8 to 11, so that request gets the exception.
    for (const auto& [code, address] : options_.exceptionAt) {
        if (code == functionCode && address >= start && address < start + count) {
            return Send(client, ExceptionFrame(query, options_.exceptionCode));
        }
    }
    switch (behaviour) {
        case AnswerTwice: return Send(client, AnswerFrame(query)) && Send(client, AnswerFrame(query));
        case GatewayLateAnswer:
            // The odd count runs across all connections; the late real answer follows on the same
            // connection.
            if (seen % 2 == 1) {
                if (!Send(client, ExceptionFrame(query, 11))) return false;
                Pause(options_.delay);
            }
            return Send(client, AnswerFrame(query));
        case Trickle:
            // The loop stops when the server is told to stop or when a byte cannot be sent, and
            // the connection is then closed.
            for (std::uint8_t byte : AnswerFrame(query)) {
                if (stop_ || !SendTestBytes(client, &byte, 1)) return false;
                Pause(options_.delay);
            }
            return true;
        case ShortAnswer: return Send(client, AnswerFrame(query, 1));
        case Flood: {
            // Each stray frame is 11 bytes, so one burst is 64 × 11 = 704 bytes; sending repeats
            // until a send fails, as when the client closes, or until the server stops.
            const std::uint8_t stray[] = {0, 0, 0, 0, 0, 5, query[6], 3, 2, 0xBA, 0xD0};
            std::vector<std::uint8_t> burst;
            for (int i = 0; i < 64; ++i) burst.insert(burst.end(), std::begin(stray), std::end(stray));
            while (!stop_) {
                if (!Send(client, burst)) return false;
            }
            return false;
        }
        case TrailingJunk: {
            std::vector<std::uint8_t> answer = AnswerFrame(query);
            // A header that promises 5 more bytes, which never come.
            const std::uint8_t junk[] = {0, 0, 0, 0, 0, 6, query[6]};
            answer.insert(answer.end(), std::begin(junk), std::end(junk));
            return Send(client, answer);
        }
        case JunkFirst: {
            std::vector<std::uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00, 0x07};
            const std::vector<std::uint8_t> answer = AnswerFrame(query);
            bytes.insert(bytes.end(), answer.begin(), answer.end());
            return Send(client, bytes);
        }
        default: break;
    }
    // Reached by Answer, FrameFirst, and GoAway and FallSilent before their limit; libmodbus
    // builds the reply and applies writes to the mapping, under the lock because SetBit and
    // SetRegister may run at the same time.
    const std::lock_guard lock(mappingMutex_);
    modbus_reply(context_, query, length, mapping_);
    return true;
}

}  // namespace zorvan::testing
