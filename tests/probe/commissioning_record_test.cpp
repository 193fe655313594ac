// The commissioning record as CSV and as a printable page.
#include "probe/commissioning_record.h"

#include "platform/file_system.h"
#include "probe/probe_output.h"
#include "tests/probe/record_row_cases.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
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
// The current 23-column header. The older headers above lack some of these columns, and parsing
// them must still succeed.
const std::string kHeader =
    "device,address,unit id,tag,register,type,value,value checked,changed since checked,words,status,last good read,"
    "checked,time checked,checked by,note,remark,forced,time forced,forced by,read back,restored,correction\r\n";

// A baseline row: one device at a fixed address and unit id, status ok, not ticked as checked.
// Tests change single fields from here.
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

// A cell beginning with -, =, + or @, or with an apostrophe of its own, gets a leading apostrophe
// so a spreadsheet takes it as text. A value that is a number, such as -1.5e-3, is left bare,
// while "-Infinity" counts as text.
TEST(RecordCsv, WritesEachCellAsASpreadsheetReadsIt) {
    const struct {
        const char* what;
        RecordRow row;
        const char* line;
    } kCases[] = {
        {"plain", Row("Level", "1234"),
         "Pump station,127.0.0.1:1502,5,Level,400011,Int16,1234,,,04D2,ok,2026-12-17 14:02:11,no,,,,"},
        {"negative and exponent numbers stay numbers", Row("-Level", "-1.5e-3"),
         "Pump station,127.0.0.1:1502,5,'-Level,400011,Int16,-1.5e-3,,,04D2,ok,2026-12-17 14:02:11,no,,,,"},
        {"a non-number value is text", Row("=SUM(A1)", "-Infinity"),
         "Pump station,127.0.0.1:1502,5,'=SUM(A1),400011,Int16,'-Infinity,,,04D2,ok,2026-12-17 14:02:11,no,,,,"},
        {"+ and @ and an apostrophe of its own", Row("+1", "@x"),
         "Pump station,127.0.0.1:1502,5,'+1,400011,Int16,'@x,,,04D2,ok,2026-12-17 14:02:11,no,,,,"},
        {"commas, quotes and line breaks are quoted", Row("a,b", "say \"hi\""),
         "Pump station,127.0.0.1:1502,5,\"a,b\",400011,Int16,\"say \"\"hi\"\"\",,,04D2,ok,2026-12-17 14:02:11,no,,,,"},
    };
    // Each case line stops before the six write and correction columns, which are all empty for
    // this row, so ",,,,,,\r\n" completes the 23 fields. An unticked row writes "no" and leaves
    // "changed since checked" empty.
    for (const auto& c : kCases) EXPECT_EQ(RecordCsv({c.row}), kHeader + c.line + ",,,,,,\r\n") << c.what;

    // The tag already starts with an apostrophe, so it is written with a second one in front:
    // ''quoted.
    RecordRow checked = Row("'quoted", "1");
    checked.checked = true;
    checked.checkedAt = "2026-12-17 14:05:00";
    checked.valueChecked = "1";
    checked.checkedBy = "JS";
    checked.note = "the SCADA reads bit 8 of this register";
    // The remark is quoted because it holds line breaks. The "-" after a line break gets no
    // apostrophe, because only the first character of the cell is checked.
    checked.remark = "line one\r\nline two\n-moved";
    // Differs only in the value read (2 against the ticked 1), so this row's "changed since
    // checked" reads yes while the first row's reads no.
    RecordRow stale = checked;
    stale.value = "2";
    EXPECT_EQ(
        RecordCsv({checked, stale}),
        kHeader +
            "Pump station,127.0.0.1:1502,5,''quoted,400011,Int16,1,1,no,04D2,ok,2026-12-17 14:02:11,yes,"
            "2026-12-17 14:05:00,JS,the SCADA reads bit 8 of this register,\"line one\r\nline two\n-moved\",,,,,,\r\n"
            "Pump station,127.0.0.1:1502,5,''quoted,400011,Int16,2,1,yes,04D2,ok,2026-12-17 14:02:11,yes,"
            "2026-12-17 14:05:00,JS,the SCADA reads bit 8 of this register,\"line one\r\nline two\n-moved\",,,,,,\r\n");
    // The correction is the last column and is quoted because it holds commas.
    RecordRow corrected = Row("Flow", "21.5");
    corrected.correction = "Float32MLE at 300022, one above (the field showed 21,5)";
    EXPECT_EQ(RecordCsv({corrected}),
              kHeader +
                  "Pump station,127.0.0.1:1502,5,Flow,400011,Int16,21.5,,,04D2,ok,"
                  "2026-12-17 14:02:11,no,,,,,,,,,,\"Float32MLE at 300022, one above (the field "
                  "showed 21,5)\"\r\n");
    // No rows gives the header line alone.
    EXPECT_EQ(RecordCsv({}), kHeader);
}

// A value of 50000 digits must still be recognised as a number, so it is written bare and reads
// back whole. The same digits followed by "x" are text, yet get no apostrophe because the text
// starts with a digit.
TEST(RecordCsv, AValueOfFiftyThousandDigitsIsANumberAndNoOverflow) {
    const std::string digits(50000, '7');
    const std::string csv = RecordCsv({Row("Level", digits)});
    EXPECT_NE(csv.find("," + digits + ","), std::string::npos);
    EXPECT_EQ(ParseRecordCsv(csv).at(0).value, digits);
    EXPECT_EQ(ValueCell(digits + "x"), digits + "x") << "text, and still no overflow";
}

// A change is reported only when both values are non-empty and differ. RecordChangedSinceChecked
// also needs the row ticked: with checked false it is never changed.
TEST(ChangedSinceChecked, OnlyAnotherValueReadThanTheOneTicked) {
    const struct {
        const char* value;
        const char* valueChecked;
        bool changed;
    } kCases[] = {{"2", "1", true}, {"1", "1", false}, {"", "1", false}, {"1", "", false}, {"", "", false}};
    for (const auto& c : kCases) {
        EXPECT_EQ(ChangedSinceChecked(c.value, c.valueChecked), c.changed) << c.value << "|" << c.valueChecked;
        RecordRow row = Row("Level", c.value);
        row.valueChecked = c.valueChecked;
        EXPECT_FALSE(RecordChangedSinceChecked(row)) << "not ticked";
        row.checked = true;
        EXPECT_EQ(RecordChangedSinceChecked(row), c.changed);
    }
}

// These rows hold cells that would need an apostrophe, quotes, commas, a tab, line breaks and
// non-ASCII text. Parsing must undo every apostrophe the writer added, and writing the parsed rows
// again must give the same bytes.
TEST(ParseRecordCsv, GivesBackTheRowsWritten) {
    std::vector<RecordRow> rows = {Row("Level", "1234"), Row("=cmd|' /C calc'!A0", "-Infinity"),
                                   Row("+1", "@x"),      Row("a,b\"c\"", "-12.5"),
                                   Row("'own", "'x"),    Row("Füllstand Ölpumpe 水位", "ÄÖÜ")};
    rows[1].remark = "line one\r\nline two\nthree";
    rows[1].note = "=the SCADA's own note";
    rows[1].checked = true;
    rows[1].checkedAt = "2026-12-17 14:05:00";
    rows[1].valueChecked = "-Infinity";
    rows[1].checkedBy = "@JS";
    rows[2].status = "timed out after 1000 ms";
    rows[2].value.clear();
    rows[2].words.clear();
    rows[2].lastGoodAt.clear();
    rows[3].device = "\tTab device";
    rows[4].remark = "-";
    rows[4].correction = "=Float32MLE at 300022";
    rows[5].unitId = "255";
    const std::string csv = RecordCsv(rows);
    EXPECT_EQ(ParseRecordCsv(csv), rows);
    EXPECT_EQ(ParseRecordCsv("\xEF\xBB\xBF" + csv), rows) << "a byte-order mark";
    EXPECT_EQ(RecordCsv(ParseRecordCsv(csv)), csv);

    // Removes every CR so that lines end in LF only. The extra "\n" adds an empty line, which the
    // parser skips.
    std::string lf;
    for (char c : RecordCsv({Row("Level", "1")})) {
        if (c != '\r') lf += c;
    }
    EXPECT_EQ(ParseRecordCsv(lf + "\n"), std::vector<RecordRow>{Row("Level", "1")}) << "LF line ends, an empty line";
}

// RecordWrite copies the written value and the value read back into the row, and stamps the time
// and initials on a first write. A call with the restore flag set fills "restored" instead, with
// the write's line when it failed. A refused write changes nothing.
TEST(RecordCsv, KeepsEachWriteAndOpensARecordFromBeforeWrites) {
    RecordRow forced = Row("Valve", "0");
    TagWriteOutcome wrote;
    // NotTaken is not a failure, so the written value and the read-back are still recorded.
    wrote.status = TagWriteOutcome::Status::NotTaken;
    wrote.written = "1";
    wrote.readBack.value = "0";
    RecordWrite(forced, wrote, false, std::time_t{0}, "JS");
    EXPECT_EQ(forced.forced, "1");
    EXPECT_EQ(forced.readBack, "0");
    EXPECT_EQ(forced.forcedAt, RecordTimeText(0));
    EXPECT_EQ(forced.forcedBy, "JS");
    TagWriteOutcome failed;
    failed.status = TagWriteOutcome::Status::Failed;
    failed.written = "0";
    failed.line = "write failed: exception 2 (illegal data address)";
    RecordWrite(forced, failed, true, std::time_t{60}, "KL");
    EXPECT_EQ(forced.restored, "write failed: exception 2 (illegal data address)");
    EXPECT_EQ(forced.forcedAt, RecordTimeText(0)) << "a restore keeps the forcing's time";
    EXPECT_EQ(forced.forcedBy, "JS") << "and who forced";
    RecordRow refused = Row("Valve", "0");
    RecordWrite(refused, RefusedWrite("2", "the SCADA writes \"2\" to a Bool as false"), false, 0, "JS");
    EXPECT_EQ(refused, Row("Valve", "0")) << "nothing sent, nothing recorded";

    // The five write columns appear in order (forced, time forced, forced by, read back,
    // restored), followed by the empty correction column before CR LF.
    const std::string csv = RecordCsv({forced});
    EXPECT_NE(csv.find(",1," + RecordTimeText(0) + ",JS,0,write failed: exception 2 (illegal data address),\r\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(ParseRecordCsv(csv), std::vector<RecordRow>{forced});
    // A header without the checked-value, remark, write and correction columns still parses; the
    // absent columns read as empty, giving the baseline row.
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
    // The header from before the correction column has no "forced by" column, so that field reads
    // back empty.
    RecordRow forcedBeforeCorrection = forced;
    forcedBeforeCorrection.forcedBy.clear();
    EXPECT_EQ(ParseRecordCsv(kHeaderBeforeCorrection +
                             "Pump station,127.0.0.1:1502,5,Valve,400011,Int16,0,04D2,ok,"
                             "2026-12-17 14:02:11,no,,,1," +
                             RecordTimeText(0) + ",0,write failed: exception 2 (illegal data address)\r\n"),
              std::vector<RecordRow>{forcedBeforeCorrection})
        << "a record with writes from before the correction column";

    // The write columns print in the table of a device with a tag written, and only there.
    RecordRow readOnly = Row("Level", "1234");
    readOnly.device = "Tank farm";
    // Devices are laid out in the order they first come. Searching from the Pump station heading
    // must find the write headings before the Tank farm heading, and none after it.
    const std::string page = RecordHtml({}, {forced, readOnly});
    const std::size_t written = page.find("<h2>Pump station</h2>");
    const std::size_t notWritten = page.find("<h2>Tank farm</h2>");
    ASSERT_NE(written, std::string::npos);
    ASSERT_NE(notWritten, std::string::npos);
    const std::string writeHeads =
        "<th>forced</th><th>time forced</th><th>forced by</th><th>read back</th><th>restored</th>";
    EXPECT_LT(page.find(writeHeads, written), notWritten);
    EXPECT_EQ(page.find(writeHeads, notWritten), std::string::npos);
    EXPECT_EQ(page.find("<th>forced</th>", notWritten), std::string::npos);
}

// In the oldest format the remark was stored in "note". Parsing moves that text to remark, with
// the writer's apostrophe removed, and leaves note empty.
TEST(ParseRecordCsv, ARecordOfTheFormatBeforeReadsItsNewColumnsAsEmpty) {
    // Written before value checked, checked by and remark had columns; the remark stood in "note".
    const std::string old =
        "device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,note\r\n"
        "Pump station,127.0.0.1:1502,5,Level,400011,Int16,12.5,04D2,ok,2026-12-17 14:02:11,yes,"
        "2026-12-17 14:05:00,'=seen at the panel\r\n";
    RecordRow expected = Row("Level", "12.5");
    expected.checked = true;
    expected.checkedAt = "2026-12-17 14:05:00";
    expected.remark = "=seen at the panel";
    EXPECT_EQ(ParseRecordCsv(old), std::vector<RecordRow>{expected});

    // Columns are found by name, in any order; the derived one is not read back.
    const std::string reordered =
        "remark,device,address,unit id,tag,register,type,value,words,status,last good read,checked,time checked,"
        "note,changed since checked\r\n"
        "r,Pump station,127.0.0.1:1502,5,Level,400011,Int16,12.5,04D2,ok,2026-12-17 14:02:11,no,,n,yes\r\n";
    // Columns are matched by name, so their order does not matter. The stored "changed since
    // checked" of yes is ignored because it is derived from the values.
    RecordRow unticked = Row("Level", "12.5");
    unticked.remark = "r";
    unticked.note = "n";
    EXPECT_EQ(ParseRecordCsv(reordered), std::vector<RecordRow>{unticked});
}

TEST(ParseRecordCsv, NamesTheLineItCannotRead) {
    const std::string good = "Pump station,127.0.0.1,5,Level,400011,Int16,1,,,04D2,ok,,no,,,,,,,,,,\r\n";
    const struct {
        std::string text;
        const char* message;
    } kCases[] = {
        {"", "line 1: no header row"},
        {"device,address\r\n", "line 1: the header has no column \"unit id\""},
        {"\r\n\r\ndevice,adress\r\n", "line 3: unknown column \"adress\""},
        {"device,device\r\n", "line 1: the column \"device\" stands twice"},
        {kHeader + good + "Pump,127.0.0.1,5,Level\r\n", "line 3: 4 fields, 23 expected"},
        {kHeader + good + good + "a,b,c,d,e,f,g,,,h,i,j,maybe,l,,m,,,,,,,\r\n",
         "line 4: checked is \"maybe\", not yes or no"},
        {kHeader + good + "a,\"open,b,c\r\nd,e\r\n", "line 3: a quoted field is not closed"},
        {kHeader + "a,\"b\"x,c\r\n", "line 2: text follows a closing quote"},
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

// The page must hold no script or link element and must declare UTF-8. Every piece of text is
// HTML-escaped, so the raw "Level <b>" never appears.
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

    // A checked row with status ok gets no class. A row whose status is not ok is marked "failed",
    // and an unticked row is marked "unchecked".
    EXPECT_NE(page.find("<tr><td>Level &lt;b&gt;</td>"), std::string::npos) << "a good checked tag is not marked";
    EXPECT_NE(page.find("<tr class=\"failed\"><td>Run &amp;"), std::string::npos);
    EXPECT_NE(page.find("<tr class=\"unchecked\"><td>Speed</td>"), std::string::npos);
}

TEST(RecordHtml, AStaleTickIsMarkedAndCountedAndEachDeviceEndsWithItsCounts) {
    RecordRow stale = Row("Flow", "13");
    stale.checked = true;
    stale.valueChecked = "12.5";
    RecordRow confirmed = Row("Level", "7");
    confirmed.checked = true;
    confirmed.valueChecked = "7";
    confirmed.checkedBy = "JS";
    RecordRow failed = Row("Speed", "");
    failed.status = "timed out";
    failed.checked = true;
    failed.valueChecked = "3";
    // Two devices of one name at two addresses: two tables, never one.
    RecordRow twin = Row("Flow", "1");
    twin.address = "127.0.0.1:1503";
    const std::string page = RecordHtml({"plant.csv", "2026-12-17 14:02", "ZorvanConvert 1.0.0", "3 of 4 tags checked"},
                                        {stale, confirmed, failed, twin});

    // The ticked value 12.5 differs from the 13 read now, so this row is marked "changed" and
    // counted in the page summary.
    EXPECT_NE(page.find("<tr class=\"changed\"><td>Flow</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td class=\"checked\">yes, changed since</td>"), std::string::npos);
    EXPECT_NE(page.find("<p><b>Changed since checked:</b> 1 tag</p>"), std::string::npos);
    EXPECT_NE(page.find("<tr class=\"failed\"><td>Speed</td>"), std::string::npos)
        << "a failed tag is failed, not changed";
    EXPECT_NE(page.find("<td>JS</td>"), std::string::npos);
    // Rows ticked without initials show "(none given)" in the checked-by cell.
    EXPECT_NE(page.find("<td>(none given)</td>"), std::string::npos) << "a tick without initials says so";
    EXPECT_NE(page.find("<th>value checked</th>"), std::string::npos);
    EXPECT_NE(page.find("<th>checked by</th>"), std::string::npos);

    const auto first = page.find("<p>127.0.0.1:1502, unit id 5</p>");
    const auto second = page.find("<p>127.0.0.1:1503, unit id 5</p>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // The first table holds Flow, Level and Speed: 3 tags, all 3 ticked, 1 failed (Speed), 1
    // changed (Flow). Speed is not counted as changed because its value is empty.
    const auto firstCounts = page.find("3 tags, 3 checked, 1 failed, 1 changed since checked");
    const auto secondCounts = page.find("1 tag, 0 checked, 0 failed, 0 changed since checked");
    EXPECT_LT(first, firstCounts);
    EXPECT_LT(firstCounts, second);
    EXPECT_LT(second, secondCounts);

    // Signed at the end, by the engineer and the witness.
    const auto signOff = page.find("<table class=\"signoff\"");
    ASSERT_NE(signOff, std::string::npos);
    EXPECT_LT(secondCounts, signOff) << page;
    for (const char* line : {"Commissioning engineer", "Witness", "<th>Name</th>", "<th>Role</th>",
                             "<th>Signature</th>", "<th>Date</th>"}) {
        EXPECT_NE(page.find(line, signOff), std::string::npos) << line;
    }
    // Printed: every page carries the header and its number of the whole.
    EXPECT_NE(
        page.find("@top-left{content:\"Commissioning record \xE2\x80\x94 plant.csv \xE2\x80\x94 2026-12-17 14:02\""),
        std::string::npos);
    // Page numbering uses the CSS page counters, and the table header repeats on every printed
    // page.
    EXPECT_NE(page.find("content:\"page \" counter(page) \" of \" counter(pages)"), std::string::npos);
    EXPECT_NE(page.find("thead{display:table-header-group}"), std::string::npos);
}

// The source name goes into a CSS string in the style sheet. Characters that could end that string
// or the style element are written as CSS escapes, so no literal <script> reaches the page.
TEST(RecordHtml, ASourceNameCannotEndTheStyleSheet) {
    const std::string page = RecordHtml({"a\"}</style><script>x()</script>\\.csv", "", "", ""}, {Row("Level", "1")});
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("content:\"Commissioning record \xE2\x80\x94 a\\22 }\\3C /style\\3E \\3C script\\3E x()\\3C "
                        "/script\\3E \\5C .csv\""),
              std::string::npos)
        << page;
}

// Choosing a .csv name adds a page beside it. Choosing .html or .htm (in any case) gives the CSV
// the .csv extension in its place. With no extension, the page name appends .html. A leading dot
// or a dot in a folder is not an extension.
TEST(RecordFilesOf, TheCsvAndThePageAreNeverOneFile) {
    const struct {
        const char* chosen;
        const char* csv;
        const char* html;
    } kCases[] = {
        {"/r/record.csv", "/r/record.csv", "/r/record.html"}, {"/r/record", "/r/record", "/r/record.html"},
        {"/r/sheet.HTML", "/r/sheet.csv", "/r/sheet.HTML"},   {"/r/sheet.htm", "/r/sheet.csv", "/r/sheet.htm"},
        {"/r.d/record", "/r.d/record", "/r.d/record.html"},   {"/r/.record", "/r/.record", "/r/.record.html"},
        {"/r/a.csv.html", "/r/a.csv.csv", "/r/a.csv.html"}};
    for (const auto& c : kCases) {
        const RecordFiles files = RecordFilesOf(c.chosen);
        EXPECT_EQ(files.csv, c.csv) << c.chosen;
        EXPECT_EQ(files.html, c.html) << c.chosen;
        EXPECT_NE(files.csv, files.html);
    }
}

// Paths are compared as files, so "/./list.csv" matches list.csv, and the message names the
// input's label. A record path that does not exist yet, or an empty input list, gives nullopt.
TEST(RecordReplacesInput, NamesTheInputTheRecordWouldReplace) {
    testing::TempFolder temp;
    const std::string exportPath = temp.Write("mine.json", "{}");
    const std::string list = temp.Write("list.csv", "export,ip,name\n");
    const std::vector<RecordInput> inputs{{exportPath, "the export"}, {list, "the device list"}};
    EXPECT_EQ(RecordReplacesInput(exportPath, inputs), "the record file is the export itself");
    EXPECT_EQ(RecordReplacesInput(temp.Path().string() + "/./list.csv", inputs),
              "the record file is the device list itself");
    EXPECT_EQ(RecordReplacesInput((temp.Path() / "record.csv").string(), inputs), std::nullopt)
        << "a file that is not there yet";
    EXPECT_EQ(RecordReplacesInput(exportPath, {}), std::nullopt);
}

// Leftovers named "." + record name + "." + a short id + ".tmp" are removed once old. A fresh one
// is kept as another write still under way. Names of another file, or with a suffix in a different
// shape, are not touched.
TEST(WriteRecordFile, RemovesWhatAKilledWriteLeftBehindAndKeepsAWriteUnderWay) {
    testing::TempFolder temp;
    const std::string record = (temp.Path() / "record.csv").string();
    namespace fs = std::filesystem;
    const fs::path folder = temp.Path();
    const auto leftover = [&](const std::string& name, bool old) {
        const fs::path path = folder / name;
        temp.Write(name, "half a record");
        // Backdating by five minutes makes a leftover look like the remains of a killed write; the
        // others keep their current time.
        if (old) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        return path;
    };
    const fs::path killed = leftover(".record.csv.1f3a9c2e-77b04e1d.tmp", true);
    const fs::path killedToo = leftover(".record.csv.00000000-aaaaaaaa.tmp", true);
    const fs::path underWay = leftover(".record.csv.2f3a9c2e-77b04e1d.tmp", false);
    const fs::path otherFile = leftover(".other.csv.1f3a9c2e-77b04e1d.tmp", true);
    const fs::path notOurs = leftover(".record.csv.backup.tmp", true);

    WriteRecordFile(record, "device\r\n");
    EXPECT_EQ(ReadRegularFile(record), "device\r\n");
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killedToo));
    EXPECT_TRUE(fs::exists(underWay)) << "another program's write of a moment ago";
    EXPECT_TRUE(fs::exists(otherFile)) << "another file's";
    EXPECT_TRUE(fs::exists(notOurs)) << "not a name our writes give";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 4u) << "the record and the three kept";
}

// Each case gives an optional current and earlier reading, passed as pointers that are null when
// the reading is absent.
TEST(RecordRowOf, OneRowFromATagsReadingsForTheCommandLineAndTheWindow) {
    for (const RecordRowCase& c : RecordRowCases()) {
        const RecordRow row =
            RecordRowOf(RecordRowDevice(), RecordRowTag(), c.settings,
                        {c.current ? &*c.current : nullptr, c.before ? &*c.before : nullptr, c.lastGoodAt});
        EXPECT_EQ(row, c.row) << c.what;
    }
}

// In these cases, "ok", an empty status and "stopped" are not failures, while any read error text
// is.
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

// Reads of one tag share a key even when status, the tick or the unit id differ. Fields holding
// commas or quotes must not let two different tags collide.
TEST(RecordKey, SameTagAcrossReadsAndNoMixUps) {
    RecordRow a = Row("Level", "1");
    RecordRow later = Row("Level", "2");
    later.status = "timed out";
    later.checked = true;
    later.unitId = "7";
    EXPECT_EQ(RecordKey(a), RecordKey(later));
    const struct {
        const char* device;
        const char* address;
        const char* tag;
        const char* reg;
    } kDifferent[] = {{"Pump station", "127.0.0.1:1502", "Level", "400012"},
                      {"Pump station", "127.0.0.1:1503", "Level", "400011"},
                      {"Pump", "station,127.0.0.1:1502", "Level", "400011"},
                      {"Pump station,127.0.0.1:1502", "", "Level", "400011"},
                      {"Pump station", "127.0.0.1:1502", "Level\",\"400011", ""}};
    for (const auto& d : kDifferent) {
        RecordRow other = a;
        other.device = d.device;
        other.address = d.address;
        other.tag = d.tag;
        other.reg = d.reg;
        EXPECT_NE(RecordKey(other), RecordKey(a)) << d.device << "|" << d.address << "|" << d.tag << "|" << d.reg;
    }
    // A tag's key starts with its device's key followed by a comma.
    EXPECT_EQ(RecordKey(a).rfind(RecordDeviceKey(a) + ",", 0), 0u) << "a tag's key begins with its device's";
}

// Only the shape is checked: four-digit year, month, day, then hours, minutes and seconds,
// separated by one space.
TEST(RecordTimeText, LocalDateAndTimeToTheSecond) {
    const std::string text = RecordTimeText(std::time(nullptr));
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(20\d\d-[01]\d-[0-3]\d [0-2]\d:[0-5]\d:[0-6]\d)"))) << text;
}

}  // namespace
}  // namespace zorvan
