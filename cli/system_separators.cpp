/*
 * Builds the user's decimal and thousands separators from the locale. On Windows it reads the
 * user-default locale's strings with GetLocaleInfoEx and converts them to UTF-8. Elsewhere it
 * opens a numeric locale named by the first non-empty of LC_ALL, LC_NUMERIC and LANG, or "C", and
 * asks for RADIXCHAR and THOUSEP. Separators keeps its defaults wherever nothing is read.
 */
#include "system_separators.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace zorvan::cli {
namespace {

#ifdef _WIN32
std::string LocaleText(LCTYPE item) {
    wchar_t wide[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, wide, 16);
    // The returned length counts the terminating null, so 1 or less means an empty setting or a
    // failed call.
    if (length <= 1) return {};
    char utf8[64] = {};
    // Passing length - 1 leaves the terminating null out of the converted text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(size > 0 ? size : 0));
}
#else
/// The locale name that decides number formats, as the C library looks it up.
std::string NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}
#endif

}  // namespace

Separators SystemSeparators() {
    Separators separators;
#ifdef _WIN32
    const std::string decimal = LocaleText(LOCALE_SDECIMAL);
    const std::string thousands = LocaleText(LOCALE_STHOUSAND);
    if (!decimal.empty()) separators.decimal = decimal;
    // Unlike the decimal, an empty thousands setting is kept, so a locale that groups nothing
    // yields an empty separator.
    separators.thousands = thousands;
#else
    const locale_t locale = newlocale(LC_NUMERIC_MASK, NumericLocaleName().c_str(), nullptr);
    // An unknown locale name leaves every default in place.
    if (locale == nullptr) return separators;
    const std::string decimal = nl_langinfo_l(RADIXCHAR, locale);
    const std::string thousands = nl_langinfo_l(THOUSEP, locale);
    freelocale(locale);
    if (!decimal.empty()) separators.decimal = decimal;
    // The C locale groups nothing; keep the usual comma as its thousands separator.
    if (!thousands.empty()) separators.thousands = thousands;
#endif
    return separators;
}

}  // namespace zorvan::cli
