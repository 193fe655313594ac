#include "modbus_test_server.h"

#include <modbus.h>

#include "test_sockets.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zorvan::testing {
namespace {

// One entry for every 16-bit address from 0 to 65535, so any register a test names is in the map.
constexpr int kAddresses = 65536;

}  // namespace

ModbusTestServer::ModbusTestServer(Options options) : options_(std::move(options)) {
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    context_ = modbus_new_tcp("127.0.0.1", 0);
    // All four tables start at address 0, so a 0-based wire address indexes each table directly.
    mapping_ = modbus_mapping_new_start_address(0, kAddresses, 0, kAddresses, 0, kAddresses, 0, kAddresses);
    if (context_ == nullptr || mapping_ == nullptr) throw std::runtime_error("cannot set up the test server");
    listener_ = modbus_tcp_listen(context_, 8);
    if (listener_ < 0) throw std::runtime_error("the test server cannot listen");
    sockaddr_in bound{};
    SocketLength length = sizeof bound;
    // The bound address holds the port the system chose, in network order.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
}

ModbusTestServer::~ModbusTestServer() {
    // Serve looks at stop_ at least every 20 ms, so the join waits at most about that long. If
    // Start was never called, the thread is not joinable and the join is skipped.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // After a GoAway, Handle has already closed the listener and set it to -1, so it is not closed
    // a second time here.
    if (listener_ >= 0) CloseTestSocket(listener_);
    modbus_mapping_free(mapping_);
    modbus_free(context_);
}

// Function code 1 selects the coils; any other code selects the discrete inputs.
void ModbusTestServer::SetBit(int functionCode, int address, bool value) {
    const std::lock_guard lock(mappingMutex_);
    auto* bits = functionCode == 1 ? mapping_->tab_bits : mapping_->tab_input_bits;
    bits[address] = value ? 1 : 0;
}

// Function code 3 selects the holding registers; any other code selects the input registers.
void ModbusTestServer::SetRegister(int functionCode, int address, std::uint16_t value) {
    const std::lock_guard lock(mappingMutex_);
    auto* registers = functionCode == 3 ? mapping_->tab_registers : mapping_->tab_input_registers;
    registers[address] = value;
}

std::set<int> ModbusTestServer::FunctionCodes() const {
    const std::lock_guard lock(seenMutex_);
    return functionCodes_;
}

void ModbusTestServer::Start() { thread_ = std::thread([this] { Serve(); }); }

void ModbusTestServer::Serve() {
    std::vector<int> clients;
    while (!stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        int highest = -1;
        // Once the server has gone away, only the clients are polled. With no clients, highest
        // stays -1 and select only waits out its timeout.
        if (!gone_) {
            AddToSet(listener_, readable);
            highest = listener_;
        }
        for (int client : clients) {
            AddToSet(client, readable);
            highest = std::max(highest, client);
        }
        timeval wait{0, 20000};  // look at stop_ every 20 ms
        // A timeout or an error goes back to the stop_ check without touching any socket.
        if (select(highest + 1, &readable, nullptr, nullptr, &wait) <= 0) continue;
        if (!gone_ && FD_ISSET(listener_, &readable)) {
            // The call gets a pointer to a local copy, so whatever it writes through that pointer
            // never reaches listener_.
            int listener = listener_;
            const int client = modbus_tcp_accept(context_, &listener);
            if (client >= 0) clients.push_back(client);
        }
        for (auto it = clients.begin(); it != clients.end();) {
            // A client whose Handle returns false is closed and removed. erase returns the next
            // iterator, so none is skipped.
            if (FD_ISSET(*it, &readable) && !Handle(*it)) {
                CloseTestSocket(*it);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
        // Going away also drops every open connection, so clients see the server close.
        if (gone_) {
            for (int client : clients) CloseTestSocket(client);
            clients.clear();
        }
    }
    // On stop, connections that are still open are closed before the thread ends.
    for (int client : clients) CloseTestSocket(client);
}

bool ModbusTestServer::Handle(int client) {
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    modbus_set_socket(context_, client);
    // modbus_receive reads from the socket set just above. A length of 0 or less means the peer
    // closed or the read failed.
    const int length = modbus_receive(context_, query);
    if (length <= 0) return false;
    // Every received request is counted, including those that get no answer.
    const std::size_t seen = ++requests_;
    {
        const std::lock_guard lock(seenMutex_);
        functionCodes_.insert(query[7]);
    }
    // NeverAnswer keeps the connection open but sends nothing, so the client's read times out.
    if (options_.behaviour == Behaviour::NeverAnswer) return true;
    if (options_.behaviour == Behaviour::GoAway && seen > options_.answered) {
        // Stop listening first, so that the client's next connect is refused.
        gone_ = true;
        CloseTestSocket(listener_);
        listener_ = -1;
        return false;
    }
    // MBAP header: the unit id at 6, then function code, address and count.
    if (query[6] != options_.unitId) return true;
    const int functionCode = query[7];
    // Start and count are big-endian. For example, bytes 0x00 0x13 give start 19.
    const int start = query[8] << 8 | query[9];
    const int count = query[10] << 8 | query[11];
    for (const auto& [code, address] : options_.exceptionAt) {
        // A listed address anywhere in the request's span refuses the whole request. For example,
        // {3, 23} refuses a read of 7 holding registers from 19, which covers 19 to 25, but not a
        // read of 4 from 20.
        if (code == functionCode && address >= start && address < start + count) {
            modbus_reply_exception(context_, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            return true;
        }
    }
    const std::lock_guard lock(mappingMutex_);
    // The lock keeps SetBit and SetRegister from changing the map while the reply is built.
    modbus_reply(context_, query, length, mapping_);
    return true;
}

}  // namespace zorvan::testing
