// Tests the separators the window takes from the regional settings, and again when they change.
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include "app/regional_separators.h"
#include "window_harness.h"

namespace zorvan {
namespace {

TEST(RegionalSeparators, AreTheLocalesDecimalAndGroupSeparatorsAsUtf8) {
    struct Case {
        const char* locale;
        const char* decimal;
        const char* thousands;
    } const cases[] = {
        {"en_US", ".", ","},
        {"es_ES", ",", "."},
        {"de_CH", ".", "\xE2\x80\x99"},  // right single quotation mark
        {"fr_FR", ",", "\xE2\x80\xAF"},  // narrow no-break space
    };
    for (const Case& c : cases) {
        const Separators separators = RegionalSeparators(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(separators.decimal, c.decimal) << c.locale;
        EXPECT_EQ(separators.thousands, c.thousands) << c.locale;
    }
}

TEST(RegionalSeparators, TheWindowTakesTheSystemsAndReadsThemAgainWhenTheyChange) {
    test::WindowHarness harness;
    const Separators system = RegionalSeparators(QLocale::system());
    EXPECT_EQ(harness.window.NumberSeparators().decimal, system.decimal);
    EXPECT_EQ(harness.window.NumberSeparators().thousands, system.thousands);
    // CTest also runs this in a Spanish (Spain) locale, where they differ from
    // the library's defaults.
    if (const QByteArray decimal = qgetenv("ZORVAN_EXPECTED_DECIMAL"); !decimal.isEmpty()) {
        EXPECT_EQ(harness.window.NumberSeparators().decimal, decimal.toStdString());
        EXPECT_EQ(harness.window.NumberSeparators().thousands, qgetenv("ZORVAN_EXPECTED_THOUSANDS").toStdString());
    }

    // The window must not keep a copy that a locale change leaves stale: put
    // in other separators by hand, announce a change, and see the system's
    // come back.
    const_cast<Separators&>(harness.window.NumberSeparators()) = Separators{"<stale>", "<stale>"};
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&harness.window, &change);
    EXPECT_EQ(harness.window.NumberSeparators().decimal, system.decimal);
    EXPECT_EQ(harness.window.NumberSeparators().thousands, system.thousands);
}

}  // namespace
}  // namespace zorvan
