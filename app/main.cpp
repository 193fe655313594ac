// Start-up of ZorvanConvert: the application object, its icon, the main
// window built from its stored layout (with the export named on the command
// line, if any, picked), the event loop, and at its end the background
// threads stopped or waited for.

#include <QApplication>
#include <QIcon>

#include "file_drop.h"
#include "platform/background_thread.h"
#include "qt_window_dialogs.h"
#include "unit1.h"
#include "window_resources.h"

int main(int argc, char* argv[]) {
    // Qt 6 scales every window to the screen's density; keep fractional
    // factors (125 %, 150 %) as they are so the layout grows by exactly that.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    // Made before the window and ended after it (which abandons its loads),
    // so that its threads are stopped or waited for before main returns.
    zorvan::BackgroundThreads backgroundThreads;
    zorvan::LoadWindowResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/mainicon.ico")));

    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 Form1(dialogs);
    // The desktop entry opens an export with the program (`ZorvanConvert %f`).
    if (const auto exportName = zorvan::ExportNameFromArguments(QApplication::arguments())) {
        Form1.TakeExportName(*exportName);
    }
    Form1.show();
    return QApplication::exec();
}
