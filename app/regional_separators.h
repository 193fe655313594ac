// The decimal and thousands separators of the user's regional settings.
#pragma once

#include <QLocale>

#include "conversion/separators.h"

namespace zorvan {

/// The decimal and thousands separators of `locale`, as UTF-8 texts.
Separators RegionalSeparators(const QLocale& locale);

}  // namespace zorvan
