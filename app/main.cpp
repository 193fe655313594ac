// Start-up of ZorvanConvert: the application object, its icon, the main
// window built from its stored layout, and the event loop.

#include <QApplication>
#include <QIcon>

#include "qt_window_dialogs.h"
#include "unit1.h"
#include "window_resources.h"

int main(int argc, char* argv[]) {
    // Qt 6 scales every window to the screen's density; keep fractional
    // factors (125 %, 150 %) as they are so the layout grows by exactly that.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    zorvan::LoadWindowResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/mainicon.ico")));

    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 Form1(dialogs);
    Form1.show();
    return QApplication::exec();
}
