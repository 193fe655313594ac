// The user's regional decimal and thousands separators, which the command line reads addresses with.
#pragma once

#include "conversion/separators.h"

namespace zorvan::cli {

/// The user's regional decimal and thousands separators: on Windows from the
/// user's locale settings, elsewhere from LC_ALL, LC_NUMERIC or LANG. Falls
/// back to "." and "," when the locale cannot be read.
Separators SystemSeparators();

}  // namespace zorvan::cli
