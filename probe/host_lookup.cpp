// Looking a device's host name up within the timeout, so that a silent name server cannot hold a read.
#include "host_lookup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "device_address.h"
#include "platform/background_thread.h"
#include "socket_connect.h"
#include "socket_system.h"

namespace zorvan {
namespace {

// Any socket address the system gives fits in ResolvedAddress's byte array, so the copy below
// never cuts one short.
static_assert(sizeof(sockaddr_storage) <= std::tuple_size_v<decltype(ResolvedAddress::address)>);

// Asks getaddrinfo for stream sockets of any family at the port given as decimal text, and copies
// each entry's family, type, protocol and address bytes; on failure only the error code is
// returned and the list stays empty.
LookupAnswer GetAddresses(const std::string& host, std::uint16_t port, int flags) {
    LookupAnswer answer;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    answer.code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (answer.code != 0) return answer;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        ResolvedAddress address;
        address.family = entry->ai_family;
        address.socketType = entry->ai_socktype;
        address.protocol = entry->ai_protocol;
        address.length = std::min<std::size_t>(entry->ai_addrlen, address.address.size());
        std::memcpy(address.address.data(), entry->ai_addr, address.length);
        answer.addresses.push_back(address);
    }
    // The list is freed only after success, the one case where getaddrinfo filled it.
    freeaddrinfo(found);
    return answer;
}

// A lookup that succeeded yet found no address is reported as not found, like a NotFound error;
// errors of the Other kind keep the system's text.
HostLookup Named(LookupAnswer answer) {
    using Status = ReadOutcome::Status;
    if (answer.code == 0 && answer.addresses.empty()) return {{}, OutcomeOf(Status::HostNotFound)};
    if (answer.code == 0) return {std::move(answer.addresses), std::nullopt};
    switch (ClassifyLookupError(answer.code)) {
        case LookupError::NotFound: return {{}, OutcomeOf(Status::HostNotFound)};
        case LookupError::ForNow: return {{}, OutcomeOf(Status::LookupFailedForNow)};
        case LookupError::Other: break;
    }
    return {{}, OutcomeOf(Status::LookupFailed, LookupErrorText(answer.code))};
}

/// Where the lookup's thread leaves its answer; shared, as the thread may
/// end after the wait has given up.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    // Set once by the lookup's thread under the mutex; the waiter reads it only while holding the
    // same mutex.
    std::optional<LookupAnswer> answer;
};

}  // namespace

LookupAnswer SystemLookup(const std::string& host, std::uint16_t port) {
    // EAI_FAIL stands in for sockets that could not start, so callers see a normal lookup error
    // code.
    if (!StartSockets()) return {EAI_FAIL, {}};
    return GetAddresses(host, port, 0);
}

HostLookup LookUpHost(const std::string& host, std::uint16_t port, const NameLookup& lookup,
                      std::chrono::milliseconds timeout, const StopCheck& stop) {
    using Status = ReadOutcome::Status;
    // A name too long for any host is refused before sockets start or any lookup runs.
    if (HostNameTooLong(host)) return {{}, OutcomeOf(Status::HostNameTooLong)};
    if (!StartSockets()) return {{}, OutcomeOf(Status::LookupFailed, SystemErrorText(LastSocketError()))};
    LookupAnswer numeric = GetAddresses(host, port, AI_NUMERICHOST);
    if (numeric.code == 0) return Named(std::move(numeric));

    // The deadline is taken before the thread starts, so starting it counts against the timeout.
    const auto deadline = Clock::now() + timeout;
    auto pending = std::make_shared<PendingLookup>();
    try {
        // A lookup cannot be cut short: its thread ends when it does, and the
        // program's end waits for it a while (BackgroundThreads::Finish).
        StartBackgroundThread([pending, lookup = lookup ? lookup : NameLookup(SystemLookup), host,
                               port](const std::atomic<bool>& /*stopAsked*/) {
            LookupAnswer answer;
            try {
                answer = lookup(host, port);
            } catch (...) {
                // An exception from the lookup is turned into the EAI_FAIL code, so the waiter
                // always gets an answer.
                answer.code = EAI_FAIL;
            }
            const std::lock_guard lock(pending->mutex);
            pending->answer = std::move(answer);
            pending->done.notify_all();
        });
    } catch (const std::exception& failure) {
        // No thread to look up on: no thread left, or the program is ending.
        return {{}, OutcomeOf(Status::LookupFailed, failure.what())};
    }
    std::unique_lock lock(pending->mutex);
    while (!pending->answer) {
        // The stop check runs without the mutex held, so it never blocks the thread's answer.
        lock.unlock();
        const bool stopped = stop && stop();
        lock.lock();
        // An answer that arrived during the stop check wins over the stop and the deadline.
        if (pending->answer) break;
        if (stopped) return {{}, OutcomeOf(Status::Stopped)};
        const auto now = Clock::now();
        if (now >= deadline) return {{}, OutcomeOf(Status::LookupTimeout)};
        // Waking at least every kStopPollInterval lets a stop be noticed before the deadline; the
        // wait never passes the deadline.
        pending->done.wait_until(lock, std::min<Clock::time_point>(deadline, now + kStopPollInterval));
    }
    return Named(std::move(*pending->answer));
}

}  // namespace zorvan
