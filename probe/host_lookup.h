// Looking a device's host name up within the timeout, so that a silent name server cannot hold a read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "register_reader.h"
#include "resolved_address.h"

namespace zorvan {

/// What one blocking lookup found: getaddrinfo's code (0 when found) and
/// the addresses.
struct LookupAnswer {
    int code = 0;
    std::vector<ResolvedAddress> addresses;
};

/// Looks `host` up for a TCP connection to `port`, blocking for as long as
/// it takes. It runs on a thread of its own, which it may outlive the
/// caller's wait on.
using NameLookup = std::function<LookupAnswer(const std::string& host, std::uint16_t port)>;

/// The system's lookup (getaddrinfo).
LookupAnswer SystemLookup(const std::string& host, std::uint16_t port);

/// How looking a host up ended: its addresses, or the failure named.
struct HostLookup {
    std::vector<ResolvedAddress> addresses;
    std::optional<ReadOutcome> failure;
};

/// Finds the addresses of `host` at `port`. A numeric address is read at
/// once; a name longer than a host name can be is refused unread; any other
/// name goes to `lookup` (SystemLookup when empty) on a thread of its own,
/// which is waited for until `timeout` and while `stop` (when set) says no,
/// so that a name server that never answers cannot hold the probe. That
/// thread is the innermost BackgroundThreads' (the one main holds), whose
/// end waits for it a while; without one the lookup fails.
HostLookup LookUpHost(const std::string& host, std::uint16_t port, const NameLookup& lookup,
                      std::chrono::milliseconds timeout, const StopCheck& stop);

}  // namespace zorvan
