// The POSIX socket and name lookup headers.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
