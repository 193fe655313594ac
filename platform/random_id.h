// Random GUIDs from the system, and the short identifiers of device and tag records made from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorvan {

using Guid = std::array<std::uint8_t, 16>;

/// The short identifier of a GUID: its first group, a hyphen and its second
/// and third groups, lower-case hexadecimal ("1f3a9c2e-77b04e1d").
std::string ShortIdFromGuid(const Guid& guid);

/// A fresh random version-4 GUID from the operating system.
Guid NewGuid();

/// A short identifier of a fresh GUID.
std::string MakeShortId();

}  // namespace zorvan
