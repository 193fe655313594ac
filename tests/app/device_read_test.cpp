// Reading a device's tags off the window's thread into the "Readings" table,
// against the probe tests' Modbus server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/device_read.h"
#include "app/readings_filter.h"
#include "app/readings_model.h"
#include "scada/scada_value.h"
#include "tests/app/window_harness.h"
#include "tests/support/modbus_test_server.h"

namespace zorvan {
namespace {

using std::chrono::milliseconds;
using testing::ModbusTestServer;

ScadaDevice Device(const std::string& name, const std::string& address, int tags) {
    ScadaDevice device;
    device.name = name;
    device.address = address;
    device.slaveId = "1";
    for (int i = 0; i < tags; ++i) {
        // Blocks 50 registers apart, so that each tag is a request of its own.
        device.tags.push_back({"t_" + std::to_string(i),
                               {"Tag" + std::to_string(i), std::to_string(i * 50 + 1), "400000"},
                               "UInt16",
                               {}});
    }
    return device;
}

/// The read and the table wired as the window wires them, and the longest
/// time the event loop was kept busy while the read went on.
struct Bench {
    ReadingsModel model;
    DeviceRead read;
    QTimer tick;
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;

    explicit Bench(const std::vector<ScadaDevice>& devices) {
        model.ShowTags(devices);
        QObject::connect(
            &read, &DeviceRead::TagRead, &model,
            qOverload<std::size_t, std::size_t, std::shared_ptr<const TagReading>>(&ReadingsModel::SetReading));
        QObject::connect(&read, &DeviceRead::PassStarted, &model, [this](int pass) {
            if (pass > 1) model.BeginPass();
        });
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout,
                         [this] { longestStall = std::max(longestStall, sinceTick.restart()); });
        sinceTick.start();
        tick.start();
    }

    /// Runs the event loop until the read has finished; false after `limit`.
    bool WaitForEnd(milliseconds limit) {
        QSignalSpy finished(&read, &DeviceRead::Finished);
        return !read.IsRunning() || test::WaitForSignal(finished, static_cast<int>(limit.count()));
    }

    QString Cell(int row, int column) const { return model.data(model.index(row, column), Qt::DisplayRole).toString(); }
};

TEST(DeviceRead, FillsEachRowWithWhatTheDeviceHolds) {
    ModbusTestServer server;
    for (int i = 0; i < 5; ++i) server.SetRegister(3, i * 50, static_cast<std::uint16_t>(100 + i));
    server.Start();
    const std::vector<ScadaDevice> devices = {Device("PLC", server.Address(), 5)};
    Bench bench(devices);
    bench.read.Start(devices, ModbusTcpReaders(milliseconds(1000)));
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    ASSERT_EQ(bench.model.rowCount(), 5);
    ASSERT_EQ(bench.model.columnCount(), 9);  // one device: no Device column
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bench.Cell(i, 0), QString("Tag%1").arg(i));
        EXPECT_EQ(bench.Cell(i, 1), QString::number(400000 + i * 50 + 1));
        EXPECT_EQ(bench.Cell(i, 2), "UInt16");
        EXPECT_EQ(bench.Cell(i, 3), QString::number(100 + i));
        EXPECT_EQ(bench.Cell(i, 4), QString("%1").arg(100 + i, 4, 16, QChar('0')).toUpper());
        EXPECT_EQ(bench.Cell(i, 5), "ok");
    }
    EXPECT_EQ(server.FunctionCodes(), std::set<int>{3});  // reads only
}

TEST(DeviceRead, ASilentDeviceEndsWithinItsBoundWhileTheWindowAnswers) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer silent(options);
    silent.Start();
    ModbusTestServer answering;
    answering.SetRegister(3, 0, 7);
    answering.Start();
    const std::vector<ScadaDevice> devices = {Device("Silent", silent.Address(), 20),
                                              Device("Answering", answering.Address(), 1)};
    Bench bench(devices);
    const milliseconds timeout(300);
    QElapsedTimer took;
    took.start();
    bench.read.Start(devices, ModbusTcpReaders(timeout));
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    EXPECT_LT(took.elapsed(), 5 * timeout.count());  // two timeouts, then the rest at once
    // The event loop went on turning meanwhile: never held for as long as one
    // timeout, let alone the read. (The 100 ms figure is the benchmark's.)
    EXPECT_LT(bench.longestStall, timeout.count());
    ASSERT_EQ(bench.model.columnCount(), 10);  // several devices: Device first
    for (int row = 0; row < 20; ++row) EXPECT_EQ(bench.Cell(row, 6), "timeout") << row;
    EXPECT_EQ(bench.Cell(20, 0), "Answering");
    EXPECT_EQ(bench.Cell(20, 4), "7");
}

TEST(DeviceRead, StopEndsTheReadWithinOneTimeout) {
    ModbusTestServer::Options options;
    options.behaviour = ModbusTestServer::Behaviour::NeverAnswer;
    ModbusTestServer silent(options);
    silent.Start();
    const std::vector<ScadaDevice> devices = {Device("Silent", silent.Address(), 10)};
    Bench bench(devices);
    const milliseconds timeout(1500);
    bench.read.Start(devices, ModbusTcpReaders(timeout));
    QTest::qWait(200);
    QElapsedTimer sinceStop;
    sinceStop.start();
    bench.read.Stop();
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    EXPECT_LT(sinceStop.elapsed(), timeout.count() + 500);
    // The request in flight is stopped too, not waited for.
    for (int row = 0; row < 10; ++row) EXPECT_EQ(bench.Cell(row, 5), "not read") << row;
}

/// A reader that fails inside the read: it throws.
class ThrowingReader final : public RegisterReader {
public:
    ReadOutcome Read(RegisterKind, std::uint16_t, std::uint16_t, const StopCheck&) override {
        throw std::logic_error("the reader broke");
    }
};

TEST(DeviceRead, AFailureInsideTheReadIsShownWithItsReasonAndEndsIt) {
    const std::vector<ScadaDevice> devices = {Device("Broken", "127.0.0.1:502", 3)};
    Bench bench(devices);
    QSignalSpy failed(&bench.read, &DeviceRead::Failed);
    bench.read.Start(devices, [](const DeviceAddress&, std::uint8_t) -> std::unique_ptr<RegisterReader> {
        return std::make_unique<ThrowingReader>();
    });
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    for (int row = 0; row < 3; ++row) EXPECT_EQ(bench.Cell(row, 5), "failed inside the read: the reader broke") << row;
    EXPECT_EQ(failed.count(), 0) << "the device's failure, not the whole read's";
}

TEST(DeviceRead, RepeatHighlightsAValueThatChanged) {
    ModbusTestServer server;
    server.SetRegister(3, 0, 1);
    server.SetRegister(3, 50, 2);
    server.Start();
    const std::vector<ScadaDevice> devices = {Device("PLC", server.Address(), 2)};
    Bench bench(devices);
    std::vector<std::pair<bool, bool>> changedAfterPass;  // tag 0, tag 1
    std::vector<bool> valueColouredAfterPass;
    QObject::connect(&bench.read, &DeviceRead::PassFinished, [&](int pass, const ReadCounts&) {
        changedAfterPass.emplace_back(bench.model.Changed(0), bench.model.Changed(1));
        valueColouredAfterPass.push_back(bench.model.data(bench.model.index(0, 3), Qt::BackgroundRole).isValid());
        if (pass == 1) server.SetRegister(3, 0, 42);  // the sensor moves
        if (pass == 3) bench.read.Stop();
    });
    bench.read.Start(devices, ModbusTcpReaders(milliseconds(1000)), milliseconds(300));
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    ASSERT_GE(changedAfterPass.size(), 3u);
    EXPECT_EQ(changedAfterPass[0], std::make_pair(false, false));  // nothing to compare with
    EXPECT_EQ(changedAfterPass[1], std::make_pair(true, false));   // 1 became 42
    EXPECT_EQ(changedAfterPass[2], std::make_pair(false, false));  // 42 again
    EXPECT_EQ(valueColouredAfterPass[1], true);
    EXPECT_EQ(valueColouredAfterPass[2], false);
    EXPECT_EQ(bench.Cell(0, 3), "42");
    // A row the table does not have (it was cleared, or never filled) has not changed.
    EXPECT_FALSE(bench.model.Changed(2));
    EXPECT_FALSE(bench.model.Changed(-1));
    bench.model.Clear();
    EXPECT_FALSE(bench.model.Changed(0));
}

TEST(ReadingsModel, AFailedOrStoppedReadingAfterAGoodOneIsNoChange) {
    ReadingsModel model;
    model.ShowTags({Device("A", "x", 3)});
    using enum ReadingStatus;
    const TagReading good{{0x0007}, "7", std::nullopt, std::nullopt, Read, std::nullopt, 7.0};
    const TagReading kLater[] = {{{}, std::nullopt, "timeout", std::nullopt, Failed, std::nullopt, std::nullopt},
                                 {{}, std::nullopt, "stopped", std::nullopt, Stopped, std::nullopt, std::nullopt},
                                 {{0x0008}, "8", std::nullopt, std::nullopt, Read, std::nullopt, 8.0}};
    for (std::size_t tag = 0; tag < 3; ++tag) model.SetReading(0, tag, good);
    model.BeginPass();
    for (std::size_t tag = 0; tag < 3; ++tag) model.SetReading(0, tag, kLater[tag]);
    EXPECT_FALSE(model.Changed(0));
    EXPECT_FALSE(model.Changed(1));
    EXPECT_TRUE(model.Changed(2));
    // Lost contact keeps the last good value, greyed, with the reason and when it was read.
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(row, column), role);
    };
    EXPECT_EQ(cell(0, 3).toString(), "7");
    EXPECT_EQ(cell(0, 4).toString(), "0007");
    EXPECT_TRUE(
        QRegularExpression("^timeout \\(last read at \\d\\d:\\d\\d:\\d\\d\\)$").match(cell(0, 5).toString()).hasMatch())
        << cell(0, 5).toString().toStdString();
    EXPECT_EQ(cell(0, 3, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    EXPECT_FALSE(cell(0, 3, Qt::BackgroundRole).isValid()) << "a lost value is not a change";
    // Stop leaves a tag with its last reading.
    EXPECT_EQ(cell(1, 5).toString(), "ok");
    EXPECT_EQ(cell(1, 3).toString(), "7");
    EXPECT_TRUE(model.SilentDevices().empty()) << "one tag still answered";
    // And a good reading after a failed one has nothing to be compared with.
    model.BeginPass();
    for (std::size_t tag = 0; tag < 3; ++tag) model.SetReading(0, tag, good);
    EXPECT_FALSE(model.Changed(0));
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.Changed(2));
    EXPECT_FALSE(cell(0, 3, Qt::ForegroundRole).isValid()) << "read again: current, not greyed";

    // A device of which nothing answers any more is named once, with the time it last answered.
    model.BeginPass();
    for (std::size_t tag = 0; tag < 3; ++tag) model.SetReading(0, tag, kLater[0]);
    const auto silent = model.SilentDevices();
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].first, "A");
    EXPECT_EQ(silent[0].second.size(), 8);
}

TEST(ReadingsModel, CopiesRowsAsTabSeparatedTextWithAHeader) {
    ReadingsModel model;
    std::vector<ScadaDevice> devices = {Device("A", "x", 2), Device("B", "y", 1)};
    devices[1].tags[0].identity.name = "With\ttab";
    devices[0].tags[0].identity.name = "=1+1";
    model.ShowTags(devices);
    model.SetReading(0, 0, {{0xFFFF}, "-1", std::nullopt, "-note", ReadingStatus::Read, std::nullopt, -1.0});
    model.SetReading(0, 1, {{0x0102}, "258", std::nullopt, std::nullopt, ReadingStatus::Read, std::nullopt, 258.0});
    model.SetReading(1, 0,
                     {{}, std::nullopt, "timeout", std::nullopt, ReadingStatus::Failed, std::nullopt, std::nullopt});
    const QModelIndexList picked = {model.index(2, 3), model.index(1, 0), model.index(1, 5), model.index(0, 0)};
    // Text never reaches a spreadsheet as a formula; a number stays a number.
    EXPECT_EQ(model.RowsText(picked),
              "Device\tName\tRegister\tType\tValue\tWords\tStatus\tNote\tChecked\tRemark\r\n"
              "A\t'=1+1\t400001\tUInt16\t-1\tFFFF\tok\t'-note\t\t\r\n"
              "A\tTag1\t400051\tUInt16\t258\t0102\tok\t\t\t\r\n"
              "B\tWith tab\t400001\tUInt16\t\t\ttimeout\t\t\t\r\n");
    // A value the SCADA holds no finite number for is text, however it reads.
    model.SetReading(
        0, 0, {{0xFF80, 0}, "-Infinity", std::nullopt, std::nullopt, ReadingStatus::Read, std::nullopt, std::nullopt});
    EXPECT_TRUE(model.RowsText({model.index(0, 0)}).contains("\t'-Infinity\t"));
}

/// `tags` tags of `type` on holding registers side by side from 0 (each
/// `type`'s registers apart), every third with a divisor of 8, so that the
/// SCADA asks for many tags in each request.
ScadaDevice Packed(const std::string& name, const std::string& address, int tags) {
    ScadaDevice device;
    device.name = name;
    device.address = address;
    device.slaveId = "1";
    for (int i = 0; i < tags; ++i) {
        ScadaTag tag{
            "t_" + std::to_string(i), {"T" + std::to_string(i), std::to_string(i + 1), "400000"}, "UInt16", {}};
        if (i % 3 == 0) tag.options.divisor = "8";
        device.tags.push_back(std::move(tag));
    }
    return device;
}

/// What a device's register `r` holds in the plant read below, different for each device.
std::uint16_t Held(std::size_t device, std::size_t r) {
    return static_cast<std::uint16_t>((r * 37 + device * 1001) % 60000);
}

TEST(DeviceRead, EveryReadingOfAPlantArrivesOncePerPassInOrderWithItsNumber) {
    // Three devices read side by side, two passes: each tag's reading must
    // reach the window exactly once a pass, in its device's tag order,
    // between its pass's start and end, with the value and its number.
    constexpr std::size_t kDevices = 3;
    constexpr int kTags = 1500;
    std::vector<std::unique_ptr<ModbusTestServer>> servers;
    std::vector<ScadaDevice> devices;
    for (std::size_t d = 0; d < kDevices; ++d) {
        servers.push_back(std::make_unique<ModbusTestServer>());
        for (int r = 0; r < kTags; ++r) servers.back()->SetRegister(3, r, Held(d, static_cast<std::size_t>(r)));
        servers.back()->Start();
        devices.push_back(Packed("D" + std::to_string(d), servers.back()->Address(), kTags));
    }
    Bench bench(devices);
    struct Arrival {
        int pass;
        std::size_t device, tag;
        std::shared_ptr<const TagReading> reading;
    };
    std::vector<Arrival> arrivals;
    std::vector<std::pair<int, ReadCounts>> finished;
    int pass = 0;
    bool open = false;
    QObject::connect(&bench.read, &DeviceRead::PassStarted, [&](int started) {
        EXPECT_FALSE(open) << "pass " << started << " began before the one before ended";
        EXPECT_EQ(started, pass + 1);
        pass = started;
        open = true;
    });
    QObject::connect(&bench.read, &DeviceRead::TagRead,
                     [&](std::size_t device, std::size_t tag, const std::shared_ptr<const TagReading>& reading) {
                         EXPECT_TRUE(open) << "a reading outside a pass";
                         ASSERT_NE(reading, nullptr);
                         arrivals.push_back({pass, device, tag, reading});
                     });
    QObject::connect(&bench.read, &DeviceRead::PassFinished, [&](int ended, const ReadCounts& counts) {
        EXPECT_TRUE(open);
        EXPECT_EQ(ended, pass);
        open = false;
        finished.emplace_back(ended, counts);
        if (ended == 2) bench.read.Stop();
    });
    bench.read.Start(devices, ModbusTcpReaders(milliseconds(2000)), milliseconds(1));
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(60000)));
    ASSERT_GE(finished.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(finished[p].second, (ReadCounts{kDevices * kTags, 0, 0})) << "pass " << p + 1;
    }
    // Each device's readings of a pass come in its tag order, each tag once.
    std::map<std::pair<int, std::size_t>, std::size_t> nextTag;
    for (const Arrival& arrival : arrivals) {
        std::size_t& next = nextTag[{arrival.pass, arrival.device}];
        ASSERT_EQ(arrival.tag, next) << "pass " << arrival.pass << " device " << arrival.device;
        ++next;
        if (arrival.pass > 2) continue;  // a pass the stop may have cut short
        const TagReading& reading = *arrival.reading;
        const double held = Held(arrival.device, arrival.tag);
        const double number = arrival.tag % 3 == 0 ? held / 8 : held;
        ASSERT_EQ(reading.status, ReadingStatus::Read) << arrival.device << "/" << arrival.tag;
        EXPECT_EQ(reading.words, std::vector<std::uint16_t>{Held(arrival.device, arrival.tag)});
        EXPECT_EQ(reading.number, number) << arrival.device << "/" << arrival.tag;
        EXPECT_EQ(reading.value, ScadaNumberText(number)) << arrival.device << "/" << arrival.tag;
    }
    for (int p = 1; p <= 2; ++p) {
        for (std::size_t d = 0; d < kDevices; ++d) {
            EXPECT_EQ((nextTag[{p, d}]), static_cast<std::size_t>(kTags)) << "pass " << p << " device " << d;
        }
    }
    // The table shows the last pass's reading of each tag.
    EXPECT_EQ(bench.model.rowCount(), static_cast<int>(kDevices * kTags));
    EXPECT_EQ(bench.Cell(1, 4), QString::fromStdString(ScadaNumberText(Held(0, 1))));
    EXPECT_EQ(bench.Cell(kTags + 3, 4), QString::fromStdString(ScadaNumberText(Held(1, 3) / 8.0)));
}

/// The two words of a Float32 holding `number`, high word first.
std::pair<std::uint16_t, std::uint16_t> FloatWords(float number) {
    const auto bits = std::bit_cast<std::uint32_t>(number);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

TEST(ReadingsFilter, SortsValuesByTheNumberTheScadaHoldsNotByTheirText) {
    // Values whose text orders otherwise: a minus sign, more digits, an
    // exponent, a divisor's fraction; and one the SCADA shows as text.
    struct Case {
        const char* type;
        std::vector<std::uint16_t> words;
        const char* divisor;
    };
    const auto [tinyHigh, tinyLow] = FloatWords(1e-7F);
    const auto [hugeHigh, hugeLow] = FloatWords(2.5e21F);
    const auto [infHigh, infLow] = FloatWords(-std::numeric_limits<float>::infinity());
    const Case kCases[] = {{"Int16", {9}, nullptr},
                           {"Int16", {10}, nullptr},
                           {"Int16", {0xFFFE}, nullptr},
                           {"Float32", {tinyHigh, tinyLow}, nullptr},
                           {"Float32", {hugeHigh, hugeLow}, nullptr},
                           {"UInt16", {300}, "1000"},
                           {"Float32", {infHigh, infLow}, nullptr},
                           {"Int16", {0}, nullptr}};
    ModbusTestServer server;
    ScadaDevice device;
    device.name = "PLC";
    device.slaveId = "1";
    int next = 0;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        ScadaTag tag{
            "t_" + std::to_string(i), {"V" + std::to_string(i), std::to_string(next + 1), "400000"}, c.type, {}};
        if (c.divisor != nullptr) tag.options.divisor = c.divisor;
        for (std::uint16_t word : c.words) server.SetRegister(3, next++, word);
        device.tags.push_back(std::move(tag));
    }
    server.Start();
    device.address = server.Address();
    const std::vector<ScadaDevice> devices = {device};
    Bench bench(devices);
    bench.read.Start(devices, ModbusTcpReaders(milliseconds(2000)));
    ASSERT_TRUE(bench.WaitForEnd(milliseconds(10000)));
    ReadingsFilter sorted(bench.model);
    const int value = bench.model.SectionOf(ReadingsModel::Column::Value);
    sorted.sort(value, Qt::AscendingOrder);
    // The rows' numbers from their own readings, in the order the filter shows them.
    std::vector<double> numbers;
    for (int row = 0; row < sorted.rowCount(); ++row) {
        const QVariant key = sorted.index(row, value).data(ReadingsModel::kSortRole);
        if (key.typeId() != QMetaType::Double) {
            EXPECT_EQ(row, sorted.rowCount() - 1) << "a value without a number sorts after the numbers";
            EXPECT_EQ(sorted.index(row, value).data().toString(), "-Infinity");
            continue;
        }
        numbers.push_back(key.toDouble());
    }
    ASSERT_EQ(numbers.size(), std::size(kCases) - 1);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(numbers.front(), -2.0);
    EXPECT_EQ(numbers.back(), static_cast<double>(2.5e21F));
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 0.3), numbers.end());
    // The number each row sorts by is the one read beside the text shown.
    for (int row = 0; row < bench.model.rowCount(); ++row) {
        const QString text = bench.Cell(row, value);
        const QVariant key = bench.model.index(row, value).data(ReadingsModel::kSortRole);
        if (key.typeId() == QMetaType::Double) {
            EXPECT_EQ(text.toStdString(), ScadaNumberText(key.toDouble())) << row;
        }
    }
}

}  // namespace
}  // namespace zorvan
