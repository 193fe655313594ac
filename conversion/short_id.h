// Where a run draws its short identifiers from, so that tests can give their own.
#pragma once

#include <string>

#include "platform/random_id.h"

namespace zorvan {

/// Where a run draws its identifiers from; tests replace it.
class IdSource {
public:
    virtual ~IdSource() = default;
    /// Returns a new short identifier on every call.
    virtual std::string NextShortId() = 0;
};

/// Draws every identifier from `MakeShortId`.
class RandomIdSource final : public IdSource {
public:
    std::string NextShortId() override { return MakeShortId(); }
};

}  // namespace zorvan
