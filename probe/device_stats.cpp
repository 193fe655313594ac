// The counts of one device's requests.
#include "device_stats.h"

#include <cstdio>

#include "tag_probe.h"

namespace zorvan {

void DeviceStats::Add(const ReadOutcome& outcome, std::chrono::microseconds took,
                      std::chrono::system_clock::time_point at) {
    using Status = ReadOutcome::Status;
    // Frames and bytes that answered nothing, dropped on the way to this outcome.
    discarded += outcome.discarded;
    switch (outcome.status) {
        // A stop counts no request and leaves lastFailure as it was.
        case Status::Stopped: return;
        // Nothing was sent: the connection or the host's name failed first.
        case Status::ConnectionRefused:
        case Status::HostUnreachable:
        case Status::ConnectFailed:
        case Status::HostNotFound:
        case Status::HostNameTooLong:
        case Status::LookupFailedForNow:
        case Status::LookupTimeout:
        case Status::LookupFailed: ++errors; break;
        // A Modbus exception is still an answer: it counts in answers and response times, and
        // clears lastFailure.
        case Status::Read:
        case Status::Exception:
            ++requests;
            ++answers;
            if (outcome.status == Status::Exception) ++exceptions;
            lastResponse = took;
            // The first answer sets the slowest time; later ones replace it only when slower.
            if (!slowestResponse || took > *slowestResponse) slowestResponse = took;
            lastAnswerAt = at;
            lastFailure.clear();
            // Returning here skips the FailureReason below, which only failures reach.
            return;
        // A timeout counts as a request and a timeout, not as an error.
        case Status::Timeout:
            ++requests;
            ++timeouts;
            break;
        case Status::ConnectionLost:
        case Status::WrongUnit:
        case Status::Malformed:
            ++requests;
            ++errors;
            break;
    }
    // Every failing status that breaks out of the switch records its reason here.
    lastFailure = FailureReason(outcome);
}

std::string ResponseTimeText(std::chrono::microseconds took) {
    char text[32];
    // Microseconds over 1000 give milliseconds with one decimal: 3140 µs becomes "3.1 ms".
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(took.count()) / 1000.0);
    return text;
}

std::string DeviceStatsLine(const DeviceStats& stats) {
    std::string line = "requests " + std::to_string(stats.requests) + ", answers " + std::to_string(stats.answers) +
                       ", timeouts " + std::to_string(stats.timeouts) + ", exceptions " +
                       std::to_string(stats.exceptions) + ", errors " + std::to_string(stats.errors);
    // "-" stands for no answer yet, as both times stay empty until one comes.
    line += ", last " + (stats.lastResponse ? ResponseTimeText(*stats.lastResponse) : std::string("-"));
    line += ", slowest " + (stats.slowestResponse ? ResponseTimeText(*stats.slowestResponse) : std::string("-"));
    // The discarded count is shown only when nonzero, so most lines end at the slowest time.
    if (stats.discarded > 0) line += ", discarded " + std::to_string(stats.discarded);
    return line;
}

}  // namespace zorvan
