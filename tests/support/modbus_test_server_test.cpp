// The test server takes the writes a Modbus master sends (FC5, FC6, FC15,
// FC16) and logs each as it came, here from libmodbus as the client.
#include <gtest/gtest.h>

#include <modbus.h>

#include <string>
#include <vector>

#include "tests/support/modbus_test_server.h"

namespace zorvan::testing {
namespace {

// One libmodbus client connects to a server built with default options (unit 1, Answer), sends
// FC15, FC5, FC6 and FC16 writes and one FC3 read, then checks what the server holds and what it
// logged.
TEST(ModbusTestServer, TakesEveryWriteAndLogsItsFrame) {
    ModbusTestServer server;
    server.Start();
    modbus_t* client = modbus_new_tcp("127.0.0.1", server.Port());
    ASSERT_NE(client, nullptr);
    modbus_set_slave(client, 1);
    ASSERT_EQ(modbus_connect(client), 0);
    const std::uint8_t bits[] = {1, 0, 1};
    EXPECT_EQ(modbus_write_bits(client, 2, 3, bits), 3);
    EXPECT_EQ(modbus_write_bit(client, 7, 1), 1);
    EXPECT_EQ(modbus_write_register(client, 9, 0x1234), 1);
    const std::uint16_t words[] = {0x4144, 0xCCCD};
    EXPECT_EQ(modbus_write_registers(client, 20, 2, words), 2);
    std::uint16_t read = 0;
    EXPECT_EQ(modbus_read_registers(client, 9, 1, &read), 1);
    modbus_close(client);
    modbus_free(client);

    // FC15 wrote 1, 0, 1 to coils 2 to 4, so only coil 3 stays clear.
    EXPECT_TRUE(server.Bit(1, 2));
    EXPECT_FALSE(server.Bit(1, 3));
    EXPECT_TRUE(server.Bit(1, 4));
    EXPECT_TRUE(server.Bit(1, 7));
    EXPECT_EQ(read, 0x1234);
    EXPECT_EQ(server.Register(3, 21), 0xCCCD);
    // The FC15 entry packs its three bits least significant first into 0x05, and 0008 counts the
    // unit id, function code, address, quantity, byte count and one data byte. FC5 writes true as
    // FF00.
    EXPECT_EQ(server.WriteLog(),
              (std::vector<std::string>{"0000 0008 01 0F 0002 0003 01 05", "0000 0006 01 05 0007 FF00",
                                        "0000 0006 01 06 0009 1234", "0000 000B 01 10 0014 0002 04 4144 CCCD"}))
        << "the read is no write";
    // Five frames: the four writes and the read.
    EXPECT_EQ(server.Frames().size(), 5u);
}

}  // namespace
}  // namespace zorvan::testing
