// The user's regional number separators, which each front end passes to the conversion.
#pragma once

#include <string>

namespace zorvan {

/// The user's regional number separators, as UTF-8 texts. The conversion
/// never reads them from the system itself; each front end passes them in.
struct Separators {
    std::string decimal = ".";
    std::string thousands = ",";
};

}  // namespace zorvan
