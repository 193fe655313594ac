// Random GUIDs on Windows, from CoCreateGuid.
#include <objbase.h>

#include "random_id.h"

namespace zorvan {

// Data1, Data2 and Data3 are integer fields, so they are split most significant byte first, in the
// byte order of the GUID's usual text form that ShortIdFromGuid reads; Data4 is already bytes and
// is copied as it stands.
Guid NewGuid() {
    GUID g{};
    CoCreateGuid(&g);
    const std::uint32_t d1 = g.Data1;
    return {static_cast<std::uint8_t>(d1 >> 24),
            static_cast<std::uint8_t>(d1 >> 16),
            static_cast<std::uint8_t>(d1 >> 8),
            static_cast<std::uint8_t>(d1),
            static_cast<std::uint8_t>(g.Data2 >> 8),
            static_cast<std::uint8_t>(g.Data2),
            static_cast<std::uint8_t>(g.Data3 >> 8),
            static_cast<std::uint8_t>(g.Data3),
            g.Data4[0],
            g.Data4[1],
            g.Data4[2],
            g.Data4[3],
            g.Data4[4],
            g.Data4[5],
            g.Data4[6],
            g.Data4[7]};
}

}  // namespace zorvan
