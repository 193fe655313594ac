#pragma once

// The Winsock socket and name lookup headers; winsock2.h comes before any
// other Windows header.
#include <winsock2.h>
#include <ws2tcpip.h>
