// Grouping tags into as few Modbus read requests as the protocol's limits allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scada/scada_types.h"

namespace zorvan {

/// The addresses one tag reads.
struct TagSpan {
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint32_t start = 0;  ///< 0-based
    std::uint32_t count = 1;  ///< start + count <= 65536
};

/// One read request and the tags (indexes into the planned spans) it serves.
struct PlannedRequest {
    RegisterKind kind = RegisterKind::HoldingRegister;
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    std::vector<std::size_t> tags;
    bool operator==(const PlannedRequest&) const = default;
};

/// The largest request of each kind, as the Modbus protocol allows it.
constexpr std::uint32_t kMaxRegistersPerRequest = 125;
constexpr std::uint32_t kMaxBitsPerRequest = 2000;
/// Unused addresses a request may read across to join two tags.
constexpr std::uint32_t kMaxGap = 8;

/// Groups the spans into as few requests as the limits allow: spans of one
/// kind whose addresses overlap, touch or lie at most kMaxGap apart share a
/// request as long as it stays within kMaxRegistersPerRequest registers or
/// kMaxBitsPerRequest bits. Requests come in order of kind and start; each
/// span is served by exactly one request.
std::vector<PlannedRequest> PlanRequests(const std::vector<TagSpan>& spans);

}  // namespace zorvan
