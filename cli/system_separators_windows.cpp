// The user's regional decimal and thousands separators on Windows, from the user's locale settings.
#include <windows.h>

#include <string>

#include "system_separators.h"

namespace zorvan::cli {
namespace {

/// The user's locale setting `item` in UTF-8; empty when it cannot be read.
std::string LocaleText(LCTYPE item) {
    wchar_t wide[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, wide, 16);
    if (length <= 1) return {};
    char utf8[64] = {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(size > 0 ? size : 0));
}

}  // namespace

Separators SystemSeparators() {
    Separators separators;
    const std::string decimal = LocaleText(LOCALE_SDECIMAL);
    const std::string thousands = LocaleText(LOCALE_STHOUSAND);
    if (!decimal.empty()) separators.decimal = decimal;
    separators.thousands = thousands;
    return separators;
}

}  // namespace zorvan::cli
