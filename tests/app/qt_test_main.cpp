// Runs the GUI tests inside one QApplication. Without a platform chosen by
// the caller the tests draw off screen.

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/background_thread.h"
#include "wine_qt_environment.h"

int main(int argc, char* argv[]) {
    zorvan::test::RestoreQtVariablesPassedThroughWine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    // As the program's main holds one: the loads and lookups of the tests end before main returns.
    zorvan::BackgroundThreads backgroundThreads;
    ::testing::InitGoogleTest(&argc, argv);
    // Qt runs threads of its own: death tests must start the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
