// The registers the tags so far read, to tell when a tag reads part of another's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scada_tag.h"

namespace zorvan {

/// The register spans of the tags seen so far, to tell when a tag reads part
/// of a register another tag reads.
class RegisterOccupancy {
public:
    struct Occupant {
        RegisterSpan span;
        std::string place;
    };

    /// The earlier spans that share a register with `span` but start at
    /// another register (a shared start is a finding of its own); remembers
    /// `span` as read by `place`.
    std::vector<Occupant> OverlapsOf(const RegisterSpan& span, const std::string& place);

private:
    static constexpr std::uint32_t kWidestTag = 4;             // registers of a 64-bit value
    std::array<std::map<std::uint32_t, Occupant>, 5> byKind_;  // by function code
};

}  // namespace zorvan
