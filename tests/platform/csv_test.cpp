// The one CSV reader, read back against the one CSV writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_basics.h"

namespace zorvan {
namespace {

/// Each record as "line:field|field|…".
std::vector<std::string> Records(std::string_view text, char separator) {
    // Flattens each record to "line:field|field|…", so a single comparison checks both how fields
    // were split and the line each record starts on.
    std::vector<std::string> out;
    for (const auto& record : ReadCsvRecords(text, separator)) {
        // record.line is the line where the record begins. A record with a quoted line break
        // covers more lines, so the next record's number jumps, as in "3:z".
        std::string line = std::to_string(record.line) + ":";
        for (std::size_t i = 0; i < record.fields.size(); ++i) line += (i > 0 ? "|" : "") + record.fields[i];
        out.push_back(line);
    }
    return out;
}

struct CsvCase {
    const char* name;
    std::string text;
    char separator;
    // The two members pick the branch: a case with `failure` set is expected to throw, and its
    // `records` go unused.
    std::vector<std::string> records;  ///< empty with `failure` set: the text fails
    std::string failure = {};          ///< "line N: why"

    // gtest calls this when printing a failing parameter, so the case name shows instead of raw
    // text bytes.
    friend void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }
};

class CsvRead : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvRead, GivesTheRecordsOrNamesTheFault) {
    const CsvCase& c = GetParam();
    if (c.failure.empty()) {
        EXPECT_EQ(Records(c.text, c.separator), c.records);
        return;
    }
    try {
        ReadCsvRecords(c.text, c.separator);
        ADD_FAILURE() << "read without failure";
    } catch (const CsvSyntaxError& failure) {
        // The error's line() and what() are joined into the same "line N: why" form the cases
        // spell out.
        EXPECT_EQ("line " + std::to_string(failure.line()) + ": " + failure.what(), c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvRead,
    ::testing::Values(
        CsvCase{"CrLfAndLf", "a,b\r\nc,d\ne,f", ',', {"1:a|b", "2:c|d", "3:e|f"}},
        CsvCase{"LoneCrEndsARecord", "a,b\rc,d\r", ',', {"1:a|b", "2:c|d"}},
        CsvCase{"EmptyLinesAreNoRecords", "\r\n\na\n\r\n,\n", ',', {"3:a", "5:|"}},
        CsvCase{"ByteOrderMarkSkipped",
                "\xEF\xBB\xBF"
                "a,b\n",
                ',',
                {"1:a|b"}},
        CsvCase{"EmptyFieldsKept", ",a,,\n", ',', {"1:|a||"}},
        CsvCase{"SemicolonSeparatorLeavesCommasInFields", "a;b,c\n", ';', {"1:a|b,c"}},
        CsvCase{"SpacesKept", " a , b \n", ',', {"1: a | b "}},
        CsvCase{"QuotedSeparatorsQuotesAndLineBreaks",
                "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\nz\n",
                ',',
                {"1:a,b|say \"hi\"|x\r\ny", "3:z"}},
        CsvCase{"LoneCrAndLfInsideQuotesKeptAndCounted", "\"a\rb\nc\",d\ne\n", ',', {"1:a\rb\nc|d", "4:e"}},
        CsvCase{"EmptyQuotedField", "\"\",\"\"\n", ',', {"1:|"}},
        CsvCase{"QuoteInsideAnUnquotedFieldTakenAsItStands", "5\" pipe,x\"y\"\n", ',', {"1:5\" pipe|x\"y\""}},
        CsvCase{"UnclosedQuoteNamesWhereItOpened", "a\n\"b\nc\n", ',', {}, "line 2: a quoted field is not closed"},
        CsvCase{"TextAfterAClosingQuote", "a\n\"b\"c,d\n", ',', {}, "line 2: text follows a closing quote"},
        CsvCase{"TextAfterAQuotedLineBreak", "\"a\nb\"c\n", ',', {}, "line 2: text follows a closing quote"}),
    [](const auto& p) { return std::string(p.param.name); });

// Every field AppendCsvField writes, whatever separators, quotes or line breaks it holds, must
// read back unchanged through ReadCsvRecords with its default comma separator.
TEST(CsvRead, GivesBackEveryFieldTheWriterWrote) {
    const std::vector<std::string> fields{"",          "plain",    "a,b",      "say \"hi\"",  "two\r\nlines",
                                          "cr\ronly",  "lf\nonly", " spaced ", "'apostrophe", "\"",
                                          "semi;colon"};
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        AppendCsvField(text, fields[i]);
    }
    text += "\r\n";
    const auto records = ReadCsvRecords(text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, fields);
}

// Only the first record is looked at. The byte-order mark is skipped and a semicolon inside quotes
// does not count, so a separator found only on a later line gives nullopt.
TEST(CsvSeparatorOf, TheFirstCommaOrSemicolonOfTheFirstRecordOutsideQuotes) {
    EXPECT_EQ(CsvSeparatorOf("export;ip,name\n"), ';');
    EXPECT_EQ(CsvSeparatorOf("\xEF\xBB\xBF\"a;b\",c\n"), ',');
    EXPECT_EQ(CsvSeparatorOf("export\nip,name\n"), std::nullopt);
    EXPECT_EQ(CsvSeparatorOf(""), std::nullopt);
}

}  // namespace
}  // namespace zorvan
