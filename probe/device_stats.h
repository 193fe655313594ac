// What a read counts of one device's requests, as a Modbus master shows it per connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "register_reader.h"

namespace zorvan {

/// One device's requests since the read began, over every pass.
struct DeviceStats {
    std::size_t requests = 0;    ///< requests sent (a connect that fails sends none)
    std::size_t answers = 0;     ///< answers that belong to a request, exceptions included
    std::size_t timeouts = 0;    ///< requests that got no whole answer in time
    std::size_t exceptions = 0;  ///< answers that are Modbus exceptions
    std::size_t errors = 0;      ///< other failures: no connection, connection lost, answers that are none
    std::size_t discarded = 0;   ///< frames and bytes that answered nothing, dropped on the way
    std::optional<std::chrono::microseconds> lastResponse;     ///< of the last answer
    std::optional<std::chrono::microseconds> slowestResponse;  ///< of the slowest answer
    /// When the last answer came, by the wall clock; empty while none has.
    std::optional<std::chrono::system_clock::time_point> lastAnswerAt;
    /// Why the last request failed, in FailureReason's words; empty when it was answered.
    std::string lastFailure;
    bool operator==(const DeviceStats&) const = default;

    /// Counts one request that ended with `outcome` after `took`; a Stopped one counts nowhere.
    void Add(const ReadOutcome& outcome, std::chrono::microseconds took, std::chrono::system_clock::time_point at);
};

/// "requests 12, answers 10, timeouts 2, exceptions 0, errors 0, last 3.1 ms,
/// slowest 8.0 ms", then ", discarded N" when any were: the counts a pass
/// ends with in --verbose.
std::string DeviceStatsLine(const DeviceStats& stats);

/// A response time as the counts show it: milliseconds with one decimal ("3.1 ms").
std::string ResponseTimeText(std::chrono::microseconds took);

}  // namespace zorvan
