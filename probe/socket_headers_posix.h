#pragma once

// The POSIX socket and name lookup headers.
#include <netdb.h>
#include <sys/socket.h>
