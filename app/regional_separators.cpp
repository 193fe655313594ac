// The decimal and thousands separators of the user's regional settings.
#include "regional_separators.h"

namespace zorvan {

Separators RegionalSeparators(const QLocale& locale) {
    return Separators{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

}  // namespace zorvan
