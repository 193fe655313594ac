// The commissioning record as CSV and as a printable page.
#include "probe/commissioning_record.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace zorvan {
namespace {

/// The header of a record saved before writes were recorded, which still opens.
const std::string kHeaderBeforeWrites =
    "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note\r\n";
/// The header of a record saved before the correction column, which still opens.
const std::string kHeaderBeforeCorrection =
    "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note,"
    "forced,time forced,read back,restored\r\n";
/// The header of a record with the correction column but from before writes were recorded, which still opens.
const std::string kHeaderCorrectionBeforeWrites =
    "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note,"
    "correction\r\n";
const std::string kHeader =
    "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note,"
    "forced,time forced,read back,restored,correction\r\n";

RecordRow Row(std::string tag, std::string value) {
    RecordRow row;
    row.device = "Pump station";
    row.address = "127.0.0.1:1502";
    row.unitId = "5";
    row.tag = std::move(tag);
    row.reg = "400011";
    row.type = "Int16";
    row.value = std::move(value);
    row.words = "04D2";
    row.status = "ok";
    row.lastGoodAt = "2026-12-17 14:02:11";
    return row;
}

TEST(RecordCsv, WritesEachCellAsASpreadsheetReadsIt) {
    const struct {
        const char* what;
        RecordRow row;
        const char* line;
    } kCases[] = {
        {"plain", Row("Level", "1234"),
         "Pump station,127.0.0.1:1502,5,Level,400011,Int16,1234,04D2,ok,2026-12-17 14:02:11,no,,"},
        {"negative and exponent numbers stay numbers", Row("-Level", "-1.5e-3"),
         "Pump station,127.0.0.1:1502,5,'-Level,400011,Int16,-1.5e-3,04D2,ok,2026-12-17 14:02:11,no,,"},
        {"a non-number value is text", Row("=SUM(A1)", "-Infinity"),
         "Pump station,127.0.0.1:1502,5,'=SUM(A1),400011,Int16,'-Infinity,04D2,ok,2026-12-17 14:02:11,no,,"},
        {"+ and @ and an apostrophe of its own", Row("+1", "@x"),
         "Pump station,127.0.0.1:1502,5,'+1,400011,Int16,'@x,04D2,ok,2026-12-17 14:02:11,no,,"},
        {"commas, quotes and line breaks are quoted", Row("a,b", "say \"hi\""),
         "Pump station,127.0.0.1:1502,5,\"a,b\",400011,Int16,\"say \"\"hi\"\"\",04D2,ok,2026-12-17 14:02:11,no,,"},
    };
    for (const auto& c : kCases) EXPECT_EQ(RecordCsv({c.row}), kHeader + c.line + ",,,,,\r\n") << c.what;

    RecordRow checked = Row("'quoted", "1");
    checked.checked = true;
    checked.checkedAt = "2026-12-17 14:05:00";
    checked.note = "line one\r\nline two\n-moved";
    EXPECT_EQ(RecordCsv({checked}),
              kHeader +
                  "Pump station,127.0.0.1:1502,5,''quoted,400011,Int16,1,04D2,ok,"
                  "2026-12-17 14:02:11,yes,2026-12-17 14:05:00,\"line one\r\nline two\n-moved\",,,,,\r\n");
    RecordRow corrected = Row("Flow", "21.5");
    corrected.correction = "Float32MLE at 300022, one above (the field showed 21,5)";
    EXPECT_EQ(RecordCsv({corrected}), kHeader +
                                          "Pump station,127.0.0.1:1502,5,Flow,400011,Int16,21.5,04D2,ok,"
                                          "2026-12-17 14:02:11,no,,,,,,,\"Float32MLE at 300022, one above (the field "
                                          "showed 21,5)\"\r\n");
    EXPECT_EQ(RecordCsv({}), kHeader);
}

TEST(ParseRecordCsv, GivesBackTheRowsWritten) {
    std::vector<RecordRow> rows = {Row("Level", "1234"), Row("=cmd|' /C calc'!A0", "-Infinity"),
                                   Row("+1", "@x"),      Row("a,b\"c\"", "-12.5"),
                                   Row("'own", "'x"),    Row("Füllstand Ölpumpe 水位", "ÄÖÜ")};
    rows[1].note = "line one\r\nline two\nthree";
    rows[1].checked = true;
    rows[1].checkedAt = "2026-12-17 14:05:00";
    rows[2].status = "timed out after 1000 ms";
    rows[2].value.clear();
    rows[2].words.clear();
    rows[2].lastGoodAt.clear();
    rows[3].device = "\tTab device";
    rows[4].note = "-";
    rows[4].correction = "=Float32MLE at 300022";
    rows[5].unitId = "255";
    const std::string csv = RecordCsv(rows);
    EXPECT_EQ(ParseRecordCsv(csv), rows);
    EXPECT_EQ(ParseRecordCsv("\xEF\xBB\xBF" + csv), rows) << "a byte-order mark";
    EXPECT_EQ(RecordCsv(ParseRecordCsv(csv)), csv);

    std::string lf;
    for (char c : RecordCsv({Row("Level", "1")})) {
        if (c != '\r') lf += c;
    }
    EXPECT_EQ(ParseRecordCsv(lf + "\n"), std::vector<RecordRow>{Row("Level", "1")}) << "LF line ends, an empty line";
}

TEST(RecordCsv, KeepsEachWriteAndOpensARecordFromBeforeWrites) {
    RecordRow forced = Row("Valve", "0");
    TagWriteOutcome wrote;
    wrote.status = TagWriteOutcome::Status::NotTaken;
    wrote.written = "1";
    wrote.readBack.value = "0";
    RecordWrite(forced, wrote, false, std::time_t{0});
    EXPECT_EQ(forced.forced, "1");
    EXPECT_EQ(forced.readBack, "0");
    EXPECT_EQ(forced.forcedAt, RecordTimeText(0));
    TagWriteOutcome failed;
    failed.status = TagWriteOutcome::Status::Failed;
    failed.written = "0";
    failed.line = "write failed: exception 2 (illegal data address)";
    RecordWrite(forced, failed, true, std::time_t{60});
    EXPECT_EQ(forced.restored, "write failed: exception 2 (illegal data address)");
    EXPECT_EQ(forced.forcedAt, RecordTimeText(0)) << "a restore keeps the forcing's time";
    RecordRow refused = Row("Valve", "0");
    RecordWrite(refused, RefusedWrite("2", "the SCADA writes \"2\" to a Bool as false"), false, 0);
    EXPECT_EQ(refused, Row("Valve", "0")) << "nothing sent, nothing recorded";

    const std::string csv = RecordCsv({forced});
    EXPECT_NE(csv.find(",1," + RecordTimeText(0) + ",0,write failed: exception 2 (illegal data address),\r\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(ParseRecordCsv(csv), std::vector<RecordRow>{forced});
    EXPECT_EQ(ParseRecordCsv(kHeaderBeforeWrites + "Pump station,127.0.0.1:1502,5,Level,400011,Int16,1234,04D2,ok,"
                                                   "2026-12-17 14:02:11,no,,\r\n"),
              std::vector<RecordRow>{Row("Level", "1234")});
    RecordRow corrected = Row("Level", "1234");
    corrected.correction = "Float32MLE at 300022";
    EXPECT_EQ(
        ParseRecordCsv(kHeaderCorrectionBeforeWrites + "Pump station,127.0.0.1:1502,5,Level,400011,Int16,1234,04D2,ok,"
                                                       "2026-12-17 14:02:11,no,,,Float32MLE at 300022\r\n"),
        std::vector<RecordRow>{corrected})
        << "a record with corrections from before writes were recorded";
    EXPECT_EQ(ParseRecordCsv(kHeaderBeforeCorrection +
                             "Pump station,127.0.0.1:1502,5,Valve,400011,Int16,0,04D2,ok,"
                             "2026-12-17 14:02:11,no,,,1," +
                             RecordTimeText(0) + ",0,write failed: exception 2 (illegal data address)\r\n"),
              std::vector<RecordRow>{forced})
        << "a record with writes from before the correction column";

    const std::string page = RecordHtml({}, {forced});
    EXPECT_NE(page.find("<th>forced</th><th>time forced</th><th>read back</th><th>restored</th>"), std::string::npos);
}

TEST(ParseRecordCsv, NamesTheLineItCannotRead) {
    const std::string good = "Pump station,127.0.0.1,5,Level,400011,Int16,1,04D2,ok,,no,,\r\n";
    const struct {
        std::string text;
        const char* message;
    } kCases[] = {
        {"", "line 1: no header row"},
        {"device,address\r\n", "line 1: the header is not"},
        {",device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note\r\n",
         "line 1: the header is not"},
        {kHeaderBeforeWrites + good + "Pump,127.0.0.1,5,Level\r\n", "line 3: 4 fields, 13 expected"},
        {kHeader + good, "line 2: 13 fields, 18 expected"},
        {kHeaderBeforeCorrection + good, "line 2: 13 fields, 17 expected"},
        {kHeaderBeforeWrites + good + good + "a,b,c,d,e,f,g,h,i,j,maybe,l,m\r\n",
         "line 4: checked is \"maybe\", not yes or no"},
        {kHeaderBeforeWrites + "a,b,c,\"multi\r\nline\",e,f,g,h,i,j,no,l,m\r\n" + "a,b\"c,d\r\n",
         "line 4: a quote inside"},
        {kHeaderBeforeWrites + good + "a,\"open,b,c\r\nd,e\r\n", "line 3: a quoted field is not closed"},
        {kHeaderBeforeWrites + "a,\"b\"x,c\r\n", "line 2: text after a closing quote"},
    };
    for (const auto& c : kCases) {
        try {
            ParseRecordCsv(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const RecordError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

TEST(RecordHtml, OneEscapedTablePerDeviceWithFailedAndUncheckedMarked) {
    RecordRow ok = Row("Level <b>", "1");
    ok.checked = true;
    RecordRow failed = Row("Run & \"stop\"", "");
    failed.status = "illegal data address";
    failed.checked = true;
    RecordRow unchecked = Row("Speed", "7");
    unchecked.device = "Blower <2>";
    RecordRow later = Row("Flow", "3");
    later.checked = true;
    const std::string page = RecordHtml({"plant <a>.csv", "2026-12-17 14:02", "zorvan-convert 1.0.0", "2 of 4 tags"},
                                        {ok, unchecked, failed, later});

    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos) << "self-contained";
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    for (const char* text : {"plant &lt;a&gt;.csv", "2026-12-17 14:02", "zorvan-convert 1.0.0", "2 of 4 tags",
                             "<td>Level &lt;b&gt;</td>", "<h2>Blower &lt;2&gt;</h2>", "Run &amp; &quot;stop&quot;"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(page.find("Level <b>"), std::string::npos);

    // Devices in the order they first come; a device's rows stay together in their order.
    const auto pump = page.find("<h2>Pump station</h2>");
    const auto blower = page.find("<h2>Blower &lt;2&gt;</h2>");
    ASSERT_NE(pump, std::string::npos);
    ASSERT_NE(blower, std::string::npos);
    EXPECT_LT(pump, blower);
    EXPECT_LT(page.find("Level &lt;b&gt;"), page.find("Run &amp;"));
    EXPECT_LT(page.find("Run &amp;"), page.find("<td>Flow</td>"));
    EXPECT_LT(page.find("<td>Flow</td>"), blower);

    EXPECT_NE(page.find("<tr><td>Level &lt;b&gt;</td>"), std::string::npos) << "a good checked tag is not marked";
    EXPECT_NE(page.find("<tr class=\"failed\"><td>Run &amp;"), std::string::npos);
    EXPECT_NE(page.find("<tr class=\"unchecked\"><td>Speed</td>"), std::string::npos);
}

TEST(RecordFailed, OnlyATriedTagNotRead) {
    const struct {
        const char* status;
        bool failed;
    } kCases[] = {{"ok", false}, {"", false}, {"stopped", false}, {"timed out", true}, {"illegal data address", true}};
    for (const auto& c : kCases) {
        RecordRow row;
        row.status = c.status;
        EXPECT_EQ(RecordFailed(row), c.failed) << c.status;
    }
}

TEST(RecordKey, SameTagAcrossReadsAndNoMixUps) {
    RecordRow a = Row("Level", "1");
    RecordRow later = Row("Level", "2");
    later.status = "timed out";
    later.checked = true;
    EXPECT_EQ(RecordKey(a), RecordKey(later));
    const struct {
        const char* device;
        const char* tag;
        const char* reg;
    } kDifferent[] = {{"Pump station", "Level", "400012"},
                      {"Pump", "station,Level", "400011"},
                      {"Pump station,Level", "", "400011"},
                      {"Pump station", "Level\",\"400011", ""}};
    for (const auto& d : kDifferent) {
        RecordRow other = a;
        other.device = d.device;
        other.tag = d.tag;
        other.reg = d.reg;
        EXPECT_NE(RecordKey(other), RecordKey(a)) << d.device << "|" << d.tag << "|" << d.reg;
    }
}

TEST(ReadRecordRow, TakesTheAddressAndUnitIdAskedAndTheReadingAsTheProbePrintsIt) {
    ScadaDevice device;
    device.name = "PLC-1";
    device.address = "10.0.0.5";
    device.slaveId = "7";
    ScadaTag tag;
    tag.identity = {"Level", "10", "400000"};
    tag.type = "UInt16";
    TagReading read;
    read.words = {1234};
    read.value = "1234";
    read.status = ReadingStatus::Read;
    TagReading failed;
    failed.error = "timeout";
    failed.status = ReadingStatus::Failed;
    ReadSettings given;
    given.address = "127.0.0.1:1502";
    given.unitId = 5;

    const struct {
        const char* what;
        const TagReading& reading;
        const ReadSettings& settings;
        std::string lastGoodAt;
        RecordRow row;
    } kCases[] = {
        {"the device's own address and slave id",
         read,
         ReadSettings{},
         "2026-12-17 14:02:11",
         {"PLC-1", "10.0.0.5", "7", "Level", "400010", "UInt16", "1234", "04D2", "ok", "2026-12-17 14:02:11", false, "",
          "", "", "", "", "", ""}},
        {"an address and unit id given",
         failed,
         given,
         "",
         {"PLC-1", "127.0.0.1:1502", "5", "Level", "400010", "UInt16", "", "", "timeout", "", false, "", "", "", "", "",
          "", ""}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReadRecordRow(device, tag, c.reading, c.settings, c.lastGoodAt), c.row) << c.what;
    }
}

TEST(RecordTimeText, LocalDateAndTimeToTheSecond) {
    const std::string text = RecordTimeText(std::time(nullptr));
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(20\d\d-[01]\d-[0-3]\d [0-2]\d:[0-5]\d:[0-6]\d)"))) << text;
}

}  // namespace
}  // namespace zorvan
