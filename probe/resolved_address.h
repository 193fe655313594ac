// One address a host name stands for, shared by the host lookup and the socket calls.
#pragma once

#include <array>
#include <cstddef>

namespace zorvan {

/// One address a host name stands for, as the system gives it: what the
/// host lookup finds and the socket calls connect to.
struct ResolvedAddress {
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    std::array<unsigned char, 128> address{};  ///< a sockaddr of `length` bytes
    std::size_t length = 0;
};

}  // namespace zorvan
