// Shows the real window on a real screen (an X server, or Windows under Wine
// on one), checks that it was mapped and looks like the layout, and saves a
// screenshot to the path given as first argument; then the findings of a
// converted export, with "Keep ids from" filled, to the second; then the
// readings of a device read pass after pass, with a value that changed, to
// the third; then the same with the device gone, to the fourth; then a plant
// of three devices after a Convert plant that one of them failed, to the
// fifth; then the printable page of a read's commissioning record, as Qt's
// own text view draws it, to the sixth.

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "wine_qt_environment.h"

#include "app/logo_view.h"
#include "app/plant_page.h"
#include "app/qt_window_dialogs.h"
#include "app/readings_page.h"
#include "app/unit1.h"
#include "platform/background_thread.h"
#include "tests/support/modbus_test_server.h"

namespace {

QString g_screenshotPath;
QString g_findingsShotPath;
QString g_readingsShotPath;
QString g_lostShotPath;
QString g_plantShotPath;
QString g_recordShotPath;
QString g_plantReadingsShotPath;

/// The window's frame as the screen shows it, saved as PNG at `path`.
QImage SaveShot(const QWidget& window, const QString& path) {
    // Taken from the screen, not from Qt's own drawing: what is there is
    // what the window put on the screen.
    const QRect frame = window.frameGeometry();
    const QImage shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    EXPECT_FALSE(shot.isNull());
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    return shot;
}

/// The worked example's device with mistakes an export can have: a type the
/// SCADA does not know, a word on a coil, a misspelt register type, a 32-bit
/// value that a later tag overlaps, and no "modbusSlave".
constexpr const char* kExportWithFindings = R"({"device": "RIO-8 remote I/O", "variables": [
    {"variable": "Pump1#Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"},
    {"variable": "TankLevel", "dataType": "uint16", "modbusAddress": "9", "modbusRegType": "holding_register"},
    {"variable": "FlowRate", "dataType": "int32_le", "modbusAddress": "20", "modbusRegType": "imput_register"},
    {"variable": "Alarm", "dataType": "uint16", "modbusAddress": "1", "modbusRegType": "coil"},
    {"variable": "Valve", "dataType": "bool", "modbusAddress": "2", "modbusRegType": "input_register"},
    {"variable": "Pressure", "dataType": "float32", "modbusAddress": "8", "modbusRegType": "holding_register"}
]})";

/// kExportWithFindings written into `folder`, as the system writes paths; empty when that failed.
QString WrittenExport(const QTemporaryDir& folder) {
    const QString exportPath = QDir::toNativeSeparators(folder.filePath(QStringLiteral("rio8-export.json")));
    QFile file(exportPath);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kExportWithFindings) < 0) return {};
    return exportPath;
}

TEST(Screenshot, RealWindowIsMappedAndSavedAsPicture) {
    const QString platform = QGuiApplication::platformName();
    ASSERT_TRUE(platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal"))
        << "needs a real screen (X, or Windows under Wine), not " << platform.toStdString();
    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << "the window was not mapped";
    QTest::qWait(200);  // let the first paint reach the server

    const qreal ratio = window.devicePixelRatioF();
    ASSERT_FALSE(g_screenshotPath.isEmpty());
    const QImage shot = SaveShot(window, g_screenshotPath);
    ASSERT_FALSE(shot.isNull());

    // The logo's white panel across the top and the logo inside it.
    const auto* logo = window.findChild<zorvan::LogoView*>(QStringLiteral("Image1"));
    ASSERT_NE(logo, nullptr);
    const QPoint origin = logo->mapTo(&window, QPoint(0, 0)) * ratio;
    const QRect drawn = logo->DrawnRect().translated(origin);
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen.pixel(drawn.x() / 2, drawn.center().y()), qRgb(255, 255, 255)) << "white margin";
    int dark = 0;
    for (int x = drawn.left(); x <= drawn.right(); ++x) dark += qGray(screen.pixel(x, drawn.center().y())) < 128;
    EXPECT_GT(dark, drawn.width() / 4) << "the logo's device, arrow and monitor cross the middle line";
}

TEST(Screenshot, FindingsOfAConvertedExportAreListedAndSavedAsPicture) {
    if (g_findingsShotPath.isEmpty()) GTEST_SKIP() << "no path for the findings' picture";
    QTemporaryDir folder;
    const QString exportPath = WrittenExport(folder);
    ASSERT_FALSE(exportPath.isEmpty());
    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << "the window was not mapped";
    window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("192.168.1.50"));
    window.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("PLC-1"));
    window.TakeExportName(exportPath);
    window.findChild<QPushButton*>(QStringLiteral("Button4"))->click();
    const QDeadlineTimer deadline(30000);
    while (window.IsChecking() && !deadline.hasExpired()) QTest::qWait(10);
    ASSERT_FALSE(window.IsChecking());
    ASSERT_GT(window.Findings().rowCount(), 0);
    // "Keep ids from" filled with the file just written, as a re-conversion has it.
    auto* keepIds = window.findChild<QLineEdit*>(QStringLiteral("KeepIdsFrom"));
    keepIds->setText(window.findChild<QLineEdit*>(QStringLiteral("Edit4"))->text());
    keepIds->setCursorPosition(static_cast<int>(keepIds->text().size()));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("FindingsPage")));
    auto* list = window.findChild<QListView*>(QStringLiteral("FindingsList"));
    list->setFocus();
    list->setCurrentIndex(window.Findings().index(0, 0));
    QTest::qWait(300);  // let the paint reach the screen
    EXPECT_FALSE(SaveShot(window, g_findingsShotPath).isNull());
}

/// A window reading the worked example's device pass after pass, once the
/// first pass has ended; it stops the read when it goes.
class RepeatedRead {
public:
    RepeatedRead() : device_(std::make_unique<zorvan::testing::ModbusTestServer>()), window_(dialogs_) {
        device_->SetBit(1, 0, true);  // unit 1: the export names no "modbusSlave"
        device_->SetRegister(3, 9, 1234);
        device_->SetRegister(4, 20, 0x4148);
        device_->Start();
    }
    ~RepeatedRead() {
        window_.findChild<QPushButton*>(QStringLiteral("StopButton"))->click();
        while (window_.IsReading() && !deadline_.hasExpired()) QTest::qWait(10);
        EXPECT_FALSE(window_.IsReading());
    }

    /// Shows the window and reads until the first pass has ended; false, said why, when it does not.
    ::testing::AssertionResult Begin() {
        exportPath_ = WrittenExport(folder_);
        if (exportPath_.isEmpty()) return ::testing::AssertionFailure() << "no export written";
        window_.show();
        if (!QTest::qWaitForWindowExposed(&window_, 10000))
            return ::testing::AssertionFailure() << "the window was not mapped";
        window_.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromStdString(device_->Address()));
        window_.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("PLC-1"));
        window_.TakeExportName(exportPath_);
        window_.findChild<QCheckBox*>(QStringLiteral("RepeatBox"))->setChecked(true);
        window_.findChild<QPushButton*>(QStringLiteral("ReadButton"))->click();
        if (!WaitFor([this] { return Status().contains(QStringLiteral("Last pass")); })) {
            return ::testing::AssertionFailure() << "no pass ended; the status line says: " << Status().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    /// Runs the event loop until `done` holds; false when the deadline came first.
    bool WaitFor(const std::function<bool()>& done) {
        while (!done() && !deadline_.hasExpired()) QTest::qWait(10);
        return done();
    }

    QString Status() const { return window_.findChild<QLabel*>(QStringLiteral("ReadingsStatus"))->text(); }
    zorvan::testing::ModbusTestServer* Device() { return device_.get(); }
    /// The device goes away, as a cable pulled.
    void LoseDevice() { device_.reset(); }
    zorvan::TForm1& Window() { return window_; }

private:
    std::unique_ptr<zorvan::testing::ModbusTestServer> device_;
    QTemporaryDir folder_;
    QString exportPath_;
    zorvan::QtWindowDialogs dialogs_;
    zorvan::TForm1 window_;
    QDeadlineTimer deadline_{30000};
};

TEST(Screenshot, ReadingsOfARepeatedReadAreShownAndSavedAsPicture) {
    if (g_readingsShotPath.isEmpty()) GTEST_SKIP() << "no path for the readings' picture";
    RepeatedRead read;
    ASSERT_TRUE(read.Begin());
    // The level ticked as checked, then it rises: the tick is marked as no longer holding.
    auto* table = read.Window().findChild<QTableView*>(QStringLiteral("ReadingsTable"));
    table->model()->setData(table->model()->index(1, 7), Qt::Checked, Qt::CheckStateRole);
    table->model()->setData(table->model()->index(0, 8), QStringLiteral("lamp on at the panel"), Qt::EditRole);
    read.Device()->SetRegister(3, 9, 1250);  // the level rises
    const auto& readings = read.Window().Readings();
    read.WaitFor(
        [&] { return readings.data(readings.index(1, 3), Qt::DisplayRole).toString() == QStringLiteral("1250"); });
    ASSERT_TRUE(readings.Changed(1)) << "the status line says: " << read.Status().toStdString();
    EXPECT_TRUE(readings.ChangedSinceChecked(1));
    QTest::qWait(300);  // let the paint reach the screen
    EXPECT_FALSE(SaveShot(read.Window(), g_readingsShotPath).isNull());
}

TEST(Screenshot, ThePrintableRecordOfAReadIsDrawnAndSavedAsPicture) {
    if (g_recordShotPath.isEmpty()) GTEST_SKIP() << "no path for the record's picture";
    RepeatedRead read;
    ASSERT_TRUE(read.Begin());
    auto* table = read.Window().findChild<QTableView*>(QStringLiteral("ReadingsTable"));
    auto* page = read.Window().findChild<zorvan::ReadingsPage*>(QStringLiteral("ReadingsPage"));
    page->SetCheckedBy(QStringLiteral("JS"));
    table->model()->setData(table->model()->index(0, 7), Qt::Checked, Qt::CheckStateRole);
    table->model()->setData(table->model()->index(0, 8), QStringLiteral("lamp on at the panel"), Qt::EditRole);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    page->SaveRecord(folder.filePath(QStringLiteral("record.csv")));
    QFile html(folder.filePath(QStringLiteral("record.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << "the status line says: " << read.Status().toStdString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.readAll()));
    document.setTextWidth(800);
    QImage picture(document.size().toSize(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    document.drawContents(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(g_recordShotPath).path());
    EXPECT_TRUE(picture.save(g_recordShotPath, "PNG")) << g_recordShotPath.toStdString();
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("lamp on at the panel")));
    EXPECT_TRUE(text.contains(QStringLiteral("JS"))) << "the checked by column";
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("\\d+ tags, 1 checked, \\d+ failed, 0 changed since checked"))))
        << "the device's counts";
    EXPECT_TRUE(text.contains(QStringLiteral("Commissioning engineer"))) << "the sign-off block";
}

TEST(Screenshot, ReadingsOfADeviceThatStoppedAnsweringAreShownAndSavedAsPicture) {
    if (g_lostShotPath.isEmpty()) GTEST_SKIP() << "no path for the lost device's picture";
    RepeatedRead read;
    ASSERT_TRUE(read.Begin());
    read.LoseDevice();
    ASSERT_TRUE(read.WaitFor([&] { return read.Status().contains(QStringLiteral("no answer since")); }))
        << "the status line says: " << read.Status().toStdString();
    QTest::qWait(300);  // let the paint reach the screen
    EXPECT_FALSE(SaveShot(read.Window(), g_lostShotPath).isNull());
}

TEST(Screenshot, APlantWithAFailedRowIsShownAndSavedAsPicture) {
    if (g_plantShotPath.isEmpty()) GTEST_SKIP() << "no path for the plant's picture";
    QTemporaryDir folder;
    const QString withFindings = WrittenExport(folder);
    ASSERT_FALSE(withFindings.isEmpty());
    const QString clean = QDir::toNativeSeparators(folder.filePath(QStringLiteral("pump-station.json")));
    QFile cleanFile(clean);
    ASSERT_TRUE(cleanFile.open(QIODevice::WriteOnly));
    cleanFile.write(R"({"modbusSlave": "3", "variables": [
        {"variable": "Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"},
        {"variable": "Speed", "dataType": "uint16", "modbusAddress": "4", "modbusRegType": "holding_register"}]})");
    cleanFile.close();
    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << "the window was not mapped";
    auto* page = window.findChild<zorvan::PlantPage*>(QStringLiteral("PlantPage"));
    page->AddExports({withFindings, clean, QDir::toNativeSeparators(folder.filePath(QStringLiteral("gone.json")))},
                     window.NumberSeparators());
    auto* table = window.findChild<QTableView*>(QStringLiteral("PlantTable"));
    const char* const typed[3][2] = {{"192.168.1.50", "PLC-1"}, {"192.168.1.51:1502", "Pump station"}, {"", ""}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            if (*typed[row][column] == '\0') continue;
            table->model()->setData(table->model()->index(row, zorvan::PlantModel::kAddress + column),
                                    QString::fromUtf8(typed[row][column]));
        }
    }
    const QDeadlineTimer deadline(30000);
    while (window.IsCheckingPlant() && !deadline.hasExpired()) QTest::qWait(10);
    ASSERT_FALSE(window.IsCheckingPlant());
    window.ConvertPlantClick();
    ASSERT_FALSE(window.Plant().FailureOf(2).isEmpty()) << "the missing export fails";
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageTabs"));
    tabs->setCurrentWidget(page);
    table->setFocus();
    table->selectRow(0);
    QTest::qWait(300);  // let the paint reach the screen
    EXPECT_FALSE(SaveShot(window, g_plantShotPath).isNull());
}

TEST(Screenshot, ReadingsOfAPlantOfThreeDevicesOneSilentAreShownAndSavedAsPicture) {
    if (g_plantReadingsShotPath.isEmpty()) GTEST_SKIP() << "no path for the plant's readings' picture";
    QTemporaryDir folder;
    const QString exportPath = WrittenExport(folder);
    ASSERT_FALSE(exportPath.isEmpty());
    // Unit 1: the export names no "modbusSlave".
    zorvan::testing::ModbusTestServer north, south;
    zorvan::testing::ModbusTestServer::Options never;
    never.behaviour = zorvan::testing::ModbusTestServer::Behaviour::NeverAnswer;
    zorvan::testing::ModbusTestServer silent(never);
    for (auto* device : {&north, &south}) {
        device->SetBit(1, 0, true);
        device->SetRegister(3, 9, 1234);
        device->SetRegister(4, 20, 0x4148);
        device->Start();
    }
    silent.Start();
    zorvan::QtWindowDialogs dialogs;
    zorvan::TForm1 window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000)) << "the window was not mapped";
    auto* plant = window.findChild<zorvan::PlantPage*>(QStringLiteral("PlantPage"));
    plant->AddExports({exportPath, exportPath, exportPath}, window.NumberSeparators());
    auto* table = window.findChild<QTableView*>(QStringLiteral("PlantTable"));
    const std::string addresses[3] = {north.Address(), silent.Address(), south.Address()};
    const char* const names[3] = {"RIO-North", "RIO-Silent", "RIO-South"};
    for (int row = 0; row < 3; ++row) {
        table->model()->setData(table->model()->index(row, zorvan::PlantModel::kAddress),
                                QString::fromStdString(addresses[row]));
        table->model()->setData(table->model()->index(row, zorvan::PlantModel::kName), QString::fromUtf8(names[row]));
    }
    window.findChild<QSpinBox*>(QStringLiteral("TimeoutBox"))->setValue(500);
    window.findChild<QPushButton*>(QStringLiteral("ReadButton"))->click();
    const QDeadlineTimer deadline(30000);
    while (window.IsReading() && !deadline.hasExpired()) QTest::qWait(10);
    ASSERT_FALSE(window.IsReading());
    QTest::qWait(300);  // let the paint reach the screen
    EXPECT_FALSE(SaveShot(window, g_plantReadingsShotPath).isNull());
}

}  // namespace

int main(int argc, char* argv[]) {
    zorvan::test::RestoreQtVariablesPassedThroughWine();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    zorvan::BackgroundThreads backgroundThreads;
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_screenshotPath = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) g_findingsShotPath = QString::fromLocal8Bit(argv[2]);
    if (argc > 3) g_readingsShotPath = QString::fromLocal8Bit(argv[3]);
    if (argc > 4) g_lostShotPath = QString::fromLocal8Bit(argv[4]);
    if (argc > 5) g_plantShotPath = QString::fromLocal8Bit(argv[5]);
    if (argc > 6) g_recordShotPath = QString::fromLocal8Bit(argv[6]);
    if (argc > 7) g_plantReadingsShotPath = QString::fromLocal8Bit(argv[7]);
    return RUN_ALL_TESTS();
}
