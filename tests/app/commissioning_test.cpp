// Ticks and remarks in the Readings table: they belong to a tag, not to a
// row, and a tag whose value moved after its tick is marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/readings_filter.h"
#include "app/readings_model.h"
#include "tests/probe/record_row_cases.h"

namespace zorvan {
namespace {

/// A device whose tags are holding registers: each name with its register number.
ScadaDevice Device(const std::string& name, const std::vector<std::pair<std::string, int>>& tags) {
    // Each device has a fixed address and slave id "1". Tag number n later appears in the record
    // as register 400000 + n; for example, Pump at 1 becomes 400001.
    ScadaDevice device;
    device.name = name;
    device.address = "127.0.0.1";
    device.slaveId = "1";
    for (const auto& [tag, number] : tags)
        device.tags.push_back({"t_" + tag, {tag, std::to_string(number), "400000"}, "UInt16", {}});
    return device;
}

TagReading Read(const std::string& value) {
    // A successful reading of one word, carrying the given text as its value.
    TagReading reading;
    reading.words = {1};
    reading.value = value;
    reading.status = ReadingStatus::Read;
    return reading;
}

TagReading Failed() {
    // A failed reading that has no value. Its error "timeout" later becomes the tag's status in
    // the record.
    TagReading reading;
    reading.error = "timeout";
    reading.status = ReadingStatus::Failed;
    return reading;
}

/// The row of the table whose tag is `name`; -1 when none.
int RowOf(const ReadingsModel& model, const QString& name) {
    // A linear search, so the first row with the name wins.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.TagName(row) == name) return row;
    return -1;
}

/// The tag names the filter shows, top to bottom.
QStringList Shown(const ReadingsFilter& filter, const ReadingsModel& model) {
    QStringList names;
    for (int row = 0; row < filter.rowCount(); ++row)
        names << model.TagName(filter.mapToSource(filter.index(row, 0)).row());
    return names;
}

constexpr int kChecked = 7;  // one device: no Device column
// Remark is the column right after Checked.
constexpr int kRemark = 8;

TEST(Commissioning, TicksAndRemarksFollowTheirTagThroughPassesReadsSortsAndFilters) {
    ReadingsModel model;
    ReadingsFilter filter(model);
    model.ShowTags({Device("PLC", {{"Pump", 1}, {"Level", 2}, {"Valve", 3}})});
    // Tags 0, 1 and 2 read 10, 11 and 12.
    for (std::size_t t = 0; t < 3; ++t) model.SetReading(0, t, Read(std::to_string(10 + t)));
    ASSERT_EQ(model.headerData(kChecked, Qt::Horizontal, Qt::DisplayRole), "Checked");
    ASSERT_EQ(model.headerData(kRemark, Qt::Horizontal, Qt::DisplayRole), "Remark");
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole), "Note") << "the SCADA's note keeps its name";

    // A click on the check box and a typed remark, as the view gives them.
    EXPECT_TRUE(model.flags(model.index(0, kChecked)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(model.index(0, kRemark)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable) << "a value is read, not typed";
    // setData is called here exactly as the view calls it on a click or an edit.
    EXPECT_TRUE(model.setData(model.index(2, kChecked), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(2, kRemark), "seen at the panel", Qt::EditRole));
    EXPECT_EQ(model.data(model.index(2, kChecked), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model.data(model.index(0, kChecked), Qt::CheckStateRole), Qt::Unchecked);

    // Sorted by name descending and narrowed to the tags not checked: the tick stays on Valve.
    filter.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Shown(filter, model), (QStringList{"Valve", "Pump", "Level"}));
    // Hiding ticked tags removes Valve, and the order stays the same.
    filter.SetShown(ReadingsShown::NotChecked);
    EXPECT_EQ(Shown(filter, model), (QStringList{"Pump", "Level"}));
    filter.SetShown(ReadingsShown::All);

    // A second pass reading the same, then a new read with the tags in another order.
    model.BeginPass();
    for (std::size_t t = 0; t < 3; ++t) model.SetReading(0, t, Read(std::to_string(10 + t)));
    // The new read reorders the tags and adds a second Valve at register 4, plus another device's
    // Valve at register 3. This puts the two new Valves at rows 3 and 4.
    model.ShowTags(
        {Device("PLC", {{"Valve", 3}, {"Pump", 1}, {"Level", 2}, {"Valve", 4}}), Device("Other", {{"Valve", 3}})});
    const int valve = RowOf(model, "Valve");
    ASSERT_EQ(valve, 0);
    EXPECT_TRUE(model.Checked(valve));
    EXPECT_FALSE(model.Checked(3)) << "a Valve at another register is another tag";
    EXPECT_FALSE(model.Checked(4)) << "the other device's Valve is another tag";
    // With two devices, a Device column comes first and shifts every column by one, so the remark
    // is at kRemark + 1.
    EXPECT_EQ(model.data(model.index(valve, kRemark + 1), Qt::DisplayRole), "seen at the panel");
    EXPECT_EQ(model.CheckedLine(), "1 of 5 tags checked, 0 failed");
}

TEST(Commissioning, AValueThatMovedAfterItsTickIsMarkedUntilTickedAgain) {
    ReadingsModel model;
    model.ShowTags({Device("PLC", {{"Flow", 1}})});
    model.SetReading(0, 0, Read("12.5"));
    model.SetChecked({0}, true);
    const QModelIndex check = model.index(0, kChecked);
    EXPECT_FALSE(model.ChangedSinceChecked(0));
    EXPECT_FALSE(model.data(check, Qt::BackgroundRole).isValid());

    // The same value again, then a failed read (the last good value is shown): nothing moved.
    model.BeginPass();
    model.SetReading(0, 0, Read("12.5"));
    model.BeginPass();
    model.SetReading(0, 0, Failed());
    EXPECT_FALSE(model.ChangedSinceChecked(0));

    model.BeginPass();
    model.SetReading(0, 0, Read("13"));
    EXPECT_TRUE(model.ChangedSinceChecked(0));
    EXPECT_TRUE(model.data(check, Qt::BackgroundRole).isValid());
    const QString checkedAt = model.data(check, Qt::DisplayRole).toString();
    ASSERT_EQ(checkedAt.size(), 5) << checkedAt.toStdString();  // "14:02"
    // The tooltip names the time of the tick and the value it was given at.
    EXPECT_EQ(model.data(check, Qt::ToolTipRole), "changed since it was checked at " + checkedAt + " (was 12.5)");
    EXPECT_EQ(model.data(check, Qt::AccessibleDescriptionRole), model.data(check, Qt::ToolTipRole));

    // Ticked again: confirmed at the new value.
    model.SetChecked({0}, true);
    EXPECT_FALSE(model.ChangedSinceChecked(0));
    model.SetChecked({0}, false);
    EXPECT_FALSE(model.ChangedSinceChecked(0));
    // Once the tag is unticked, it has no tooltip.
    EXPECT_FALSE(model.data(check, Qt::ToolTipRole).isValid());
}

TEST(Commissioning, TheLineCountsTicksAndFailuresWithAThousandsComma) {
    std::vector<std::pair<std::string, int>> names;
    // Tags Tag0 to Tag999 on registers 1 to 1000.
    for (int i = 0; i < 1000; ++i) names.emplace_back("Tag" + std::to_string(i), i + 1);
    ReadingsModel model;
    model.ShowTags({Device("PLC", names)});
    EXPECT_EQ(model.CheckedLine(), "0 of 1,000 tags checked, 0 failed");
    std::vector<int> ticked;
    for (int row = 0; row < 812; ++row) ticked.push_back(row);
    model.SetChecked(ticked, true);
    // The last three tags, rows 997 to 999, fail.
    for (std::size_t t = 0; t < 3; ++t) model.SetReading(0, 997 + t, Failed());
    EXPECT_EQ(model.CheckedLine(), "812 of 1,000 tags checked, 3 failed");
}

TEST(Commissioning, TheRecordCarriesTicksAndAnOpenedRecordGivesThemBack) {
    ReadingsModel model;
    model.ShowTags({Device("PLC", {{"Pump", 1}, {"Level", 2}})});
    model.SetReading(0, 0, Read("1"));
    model.SetReading(0, 1, Failed());
    model.SetChecked({0}, true);
    model.setData(model.index(1, kRemark), "=sensor loose", Qt::EditRole);
    // With no unit id given, the record uses the device's own slave id.
    const std::vector<RecordRow> record = model.Record(std::nullopt);
    ASSERT_EQ(record.size(), 2U);
    EXPECT_EQ(record[0].tag, "Pump");
    EXPECT_EQ(record[0].reg, "400001");
    EXPECT_EQ(record[0].unitId, "1");
    EXPECT_EQ(record[0].value, "1");
    EXPECT_EQ(record[0].status, "ok");
    EXPECT_TRUE(record[0].checked);
    EXPECT_EQ(record[0].checkedAt.size(), 19U) << record[0].checkedAt;  // "2026-12-17 14:02:11"
    EXPECT_EQ(record[0].lastGoodAt.size(), 19U) << record[0].lastGoodAt;
    EXPECT_EQ(record[1].value, "") << "a failed tag has no value read";
    EXPECT_EQ(record[1].status, "timeout");
    EXPECT_FALSE(record[1].checked);
    EXPECT_EQ(record[1].remark, "=sensor loose");
    EXPECT_EQ(record[1].note, "") << "the reading's own note, not the remark";
    // A unit id passed in replaces the device's in every row.
    EXPECT_EQ(model.Record(std::uint8_t{7})[0].unitId, "7") << "the unit id asked in place of the device's";

    // Another table takes the record back; the tag it does not have is kept and named.
    std::vector<RecordRow> saved = record;
    // Adds a copy of Pump's row renamed Gone, a tag the other table does not have.
    saved.push_back(record[0]);
    saved.back().tag = "Gone";
    ReadingsModel other;
    // The other table lists Level before Pump, so the record is matched by tag, not by row.
    other.ShowTags({Device("PLC", {{"Level", 2}, {"Pump", 1}})});
    const std::vector<RecordRow> missing = other.TakeRecord(saved).missing;
    ASSERT_EQ(missing.size(), 1U);
    EXPECT_EQ(missing[0].tag, "Gone");
    EXPECT_TRUE(other.Checked(RowOf(other, "Pump")));
    EXPECT_FALSE(other.Checked(RowOf(other, "Level")));
    // In the other table Pump is row 1, and it has the original tick time.
    EXPECT_EQ(other.Record(std::nullopt)[1].checkedAt, record[0].checkedAt);
    EXPECT_EQ(other.Record(std::nullopt)[0].remark, "=sensor loose");
    // A later read that has the tag brings back the tick the record kept for it.
    other.ShowTags({Device("PLC", {{"Gone", 1}})});
    EXPECT_TRUE(other.Checked(0)) << "a tag the record names comes back with a read that has it";
}

TEST(Commissioning, TheRowBuilderGivesTheWindowTheCommandLinesRows) {
    // Each case holds optional settings, a reading before and one now, and the row the record must
    // give.
    for (const RecordRowCase& c : RecordRowCases()) {
        ScadaDevice device = RecordRowDevice();
        // The window reads an export at the address typed, which the conversion wrote into the device.
        if (c.settings.address) device.address = *c.settings.address;
        device.tags = {RecordRowTag()};
        ReadingsModel model;
        model.ShowTags({device});
        if (c.before) {
            model.SetReading(0, 0, *c.before);
            model.BeginPass();
        }
        if (c.current) model.SetReading(0, 0, *c.current);
        RecordRow row = model.Record(c.settings.unitId).at(0);
        // Only whether the last good time is empty is compared here. It is then set to the
        // expected time, since this model stamps it with its own clock.
        EXPECT_EQ(row.lastGoodAt.empty(), c.lastGoodAt.empty()) << c.what;
        row.lastGoodAt = c.row.lastGoodAt;  // the window's own clock
        EXPECT_EQ(row, c.row) << c.what;
    }
}

TEST(Commissioning, AStaleTickStaysStaleThroughSaveAndOpen) {
    ReadingsModel model;
    model.ShowTags({Device("PLC", {{"Flow", 1}, {"Level", 2}})});
    model.SetReading(0, 0, Read("12.5"));
    model.SetReading(0, 1, Read("7"));
    model.SetChecked({0, 1}, true);
    model.BeginPass();
    model.SetReading(0, 0, Read("13"));
    model.SetReading(0, 1, Failed());  // shows its last good 7, greyed
    ASSERT_TRUE(model.ChangedSinceChecked(0));
    ASSERT_FALSE(model.ChangedSinceChecked(1));

    // Writes the record to CSV text and parses it back, so the checks below see what a saved file
    // holds.
    const std::vector<RecordRow> saved = ParseRecordCsv(RecordCsv(model.Record(std::nullopt)));
    EXPECT_EQ(saved[0].value, "13");
    EXPECT_EQ(saved[0].valueChecked, "12.5");
    // The value 13 differs from the 12.5 it was ticked at.
    EXPECT_TRUE(RecordChangedSinceChecked(saved[0]));
    EXPECT_EQ(saved[1].valueChecked, "7");
    EXPECT_FALSE(RecordChangedSinceChecked(saved[1])) << "failed, not changed";

    // A new window reads the same and opens the record.
    ReadingsModel opened;
    opened.ShowTags({Device("PLC", {{"Flow", 1}, {"Level", 2}})});
    opened.SetReading(0, 0, Read("13"));
    opened.SetReading(0, 1, Read("7"));
    // The new window reads Flow 13 and Level 7, then in the next pass Flow 13 again while Level
    // fails.
    opened.BeginPass();
    opened.SetReading(0, 0, Read("13"));
    opened.SetReading(0, 1, Failed());
    // The record brings back the ticks and the values they were given at, so Flow shows as
    // changed.
    opened.TakeRecord(saved);
    EXPECT_TRUE(opened.ChangedSinceChecked(0));
    EXPECT_EQ(opened.data(opened.index(0, kChecked), Qt::ToolTipRole).toString().right(10), "(was 12.5)");
    EXPECT_FALSE(opened.ChangedSinceChecked(1)) << "a tag that failed after its good read has not changed";
}

TEST(Commissioning, OpeningARecordMergesItsTicksIntoTheTablesAndTheLaterTickWins) {
    // Returns the row ticked at the given time, with the given value and initials.
    const auto tick = [](RecordRow row, const char* at, const char* value, const char* by) {
        row.checked = true;
        row.checkedAt = at;
        row.valueChecked = value;
        row.checkedBy = by;
        return row;
    };
    ReadingsModel model;
    model.ShowTags({Device("PLC", {{"OnlyTable", 1}, {"OnlyFile", 2}, {"FileLater", 3}, {"TableLater", 4}})});
    for (std::size_t t = 0; t < 4; ++t) model.SetReading(0, t, Read("1"));
    model.SetCheckedBy("AB");
    model.SetChecked({0, 2, 3}, true);  // now, so later than the file's of 2026-01-01 and earlier than 2099's
    const std::vector<RecordRow> table = model.Record(std::nullopt);

    std::vector<RecordRow> file = table;
    // In the file, OnlyTable's tick is gone and OnlyFile has a tick of its own.
    file[0].checked = false;
    file[0].checkedAt.clear();
    file[1] = tick(file[1], "2026-01-01 08:00:00", "1", "CD");
    // FileLater's tick in the file is later than the table's; TableLater's tick in the file is
    // earlier and was given at value 0.
    file[2] = tick(file[2], "2099-01-01 08:00:00", "1", "CD");
    file[3] = tick(file[3], "2026-01-01 08:00:00", "0", "CD");
    file[3].remark = "from the file";
    const ReadingsModel::RecordTaken taken = model.TakeRecord(file);
    // fromFile lists ticks the file replaced and fromTable lists ticks the table kept over the
    // file's. Each is named with its register.
    EXPECT_EQ(taken.fromFile, QStringList{"FileLater (400003)"});
    EXPECT_EQ(taken.fromTable, QStringList{"TableLater (400004)"});

    const std::vector<RecordRow> merged = model.Record(std::nullopt);
    EXPECT_TRUE(merged[0].checked) << "a tick in the table stays";
    EXPECT_EQ(merged[0].checkedBy, "AB");
    EXPECT_TRUE(merged[1].checked) << "a tick only in the file is taken";
    EXPECT_EQ(merged[1].checkedBy, "CD");
    EXPECT_EQ(merged[2].checkedAt, "2099-01-01 08:00:00");
    EXPECT_EQ(merged[2].checkedBy, "CD");
    EXPECT_EQ(merged[3].checkedAt, table[3].checkedAt);
    // The table's later tick keeps its own value, 1, not the file's 0.
    EXPECT_EQ(merged[3].valueChecked, "1");
    EXPECT_EQ(merged[3].remark, "from the file") << "a remark fills an empty one";
    // Taking back the model's own record replaces no tick.
    EXPECT_TRUE(model.TakeRecord(model.Record(std::nullopt)).fromFile.isEmpty()) << "its own record differs nowhere";
}

TEST(Commissioning, EachTickStoresTheInitialsGivenThen) {
    ReadingsModel model;
    model.ShowTags({Device("PLC", {{"Pump", 1}, {"Level", 2}})});
    model.SetReading(0, 0, Read("1"));
    model.SetReading(0, 1, Read("2"));
    model.SetChecked({0}, true);
    // The initials are trimmed, so "  JS " is stored as "JS".
    model.SetCheckedBy("  JS ");
    model.SetChecked({1}, true);
    const std::vector<RecordRow> record = model.Record(std::nullopt);
    EXPECT_EQ(record[0].checkedBy, "") << "ticked before any initials were given";
    EXPECT_EQ(record[1].checkedBy, "JS");
    // Characters 11 to 15 of the 19-character stamp are its hours and minutes.
    const QString at = record[1].checkedAt.substr(11, 5).c_str();
    EXPECT_EQ(model.data(model.index(1, kChecked), Qt::DisplayRole), at + " JS");
    EXPECT_EQ(model.data(model.index(1, kChecked), Qt::ToolTipRole), at + " by JS");
    EXPECT_EQ(model.data(model.index(0, kChecked), Qt::ToolTipRole), at + "; no initials given");
    // The initials appear as a field of their own in the record's CSV.
    EXPECT_NE(RecordCsv(record).find(",JS,"), std::string::npos);
}

TEST(Commissioning, TwoDevicesOfOneNameAtTwoAddressesKeepTheirOwnTicks) {
    // Same name, but a different address.
    ScadaDevice first = Device("rio8-export", {{"Level", 1}});
    ScadaDevice second = first;
    second.address = "127.0.0.2";
    ReadingsModel model;
    model.ShowTags({first, second});
    model.SetChecked({0}, true);
    EXPECT_TRUE(model.Checked(0));
    EXPECT_FALSE(model.Checked(1));
    EXPECT_EQ(model.CheckedLine(), "1 of 2 tags checked, 0 failed");
}

TEST(Commissioning, ARenamedDeviceTakesOverItsTicksAndRemarks) {
    ReadingsModel model;
    model.ShowTags({Device("RIO-A", {{"Pump", 1}, {"Level", 2}})});
    model.SetChecked({0}, true);
    model.setData(model.index(1, kChecked + 1), "loose wire", Qt::EditRole);
    // The device is identified by both its name and its address.
    RecordRow from;
    from.device = "RIO-A";
    from.address = "127.0.0.1";
    RecordRow to = from;
    to.device = "RIO-B";
    // Pump's tick and Level's remark make 2 confirmed tags.
    EXPECT_EQ(model.ConfirmedOf(from), 2u);

    model.ShowTags({Device("RIO-B", {{"Pump", 1}, {"Level", 2}})});
    EXPECT_FALSE(model.Checked(0)) << "another device's ticks, until taken over";
    // Takes over both of them for RIO-B.
    EXPECT_EQ(model.TakeOverDevice(from, to), 2u);
    EXPECT_TRUE(model.Checked(0));
    EXPECT_EQ(model.data(model.index(1, kChecked + 1), Qt::DisplayRole), "loose wire");
    EXPECT_EQ(model.ConfirmedOf(from), 0u);

    // Never onto a device that has ticks of its own.
    model.ShowTags({Device("RIO-A", {{"Pump", 1}})});
    model.SetChecked({0}, true);
    EXPECT_EQ(model.TakeOverDevice(to, from), 0u);
    EXPECT_EQ(model.ConfirmedOf(to), 2u);
}

}  // namespace
}  // namespace zorvan
