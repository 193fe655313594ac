// The Winsock socket and name lookup headers; winsock2.h comes before any
// other Windows header.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
