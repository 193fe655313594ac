// The user's regional decimal and thousands separators on POSIX systems, from the locale variables.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "system_separators.h"

namespace zorvan::cli {
namespace {

/// The locale name that decides number formats, as the C library looks it up.
std::string NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

}  // namespace

Separators SystemSeparators() {
    Separators separators;
    const locale_t locale = newlocale(LC_NUMERIC_MASK, NumericLocaleName().c_str(), nullptr);
    if (locale == nullptr) return separators;
    const std::string decimal = nl_langinfo_l(RADIXCHAR, locale);
    const std::string thousands = nl_langinfo_l(THOUSEP, locale);
    freelocale(locale);
    if (!decimal.empty()) separators.decimal = decimal;
    // The C locale groups nothing; keep the usual comma as its thousands separator.
    if (!thousands.empty()) separators.thousands = thousands;
    return separators;
}

}  // namespace zorvan::cli
