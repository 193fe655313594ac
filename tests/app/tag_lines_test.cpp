// Finding a tag record's lines in the memo's text of an import file.

#include <optional>
#include <string>

#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "app/memo.h"
#include "app/memo_text.h"
#include "app/tag_lines.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

using test::WaitUntilFilled;

/// The worked example's import file as the memo shows it.
const QString kMemo = test::Q(MemoText(zorvan::testing::ReadBytes(ZORVAN_GOLDEN_DIR "/rio8/expected.JSON")));

std::optional<QString> LinesOfTag(const QString& text, std::size_t tag) {
    const std::optional<TextSpan> span = TagLines(text, tag);
    if (!span) return std::nullopt;
    return text.mid(span->start, span->length);
}

TEST(TagLines, SpanEachTagFromItsOpeningToItsClosingLine) {
    EXPECT_EQ(LinesOfTag(kMemo, 0), QStringLiteral("\t\t\"t_aaaaaaaa-bbbbcccc\": {\n"
                                                   "\t\t\t\"id\": \"t_aaaaaaaa-bbbbcccc\",\n"
                                                   "\t\t\t\"name\": \"Running\",\n"
                                                   "\t\t\t\"type\": \"Bool\",\n"
                                                   "\t\t\t\"address\": \"1\",\n"
                                                   "\t\t\t\"memaddress\": \"000000\",\n"
                                                   "\t\t\t\"daq\": {\n"
                                                   "\t\t\t\t\"enabled\": false,\n"
                                                   "\t\t\t\t\"interval\": 60,\n"
                                                   "\t\t\t\t\"changed\": false,\n"
                                                   "\t\t\t\t\"restored\": false\n"
                                                   "\t\t\t}\n"
                                                   "\t\t},"));
    const std::optional<QString> last = LinesOfTag(kMemo, 2);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->startsWith(QStringLiteral("\t\t\"t_44444444-55556666\": {\n"))) << last->toStdString();
    EXPECT_TRUE(
        last->endsWith(QStringLiteral("\"memaddress\": \"300000\",\n\t\t\t\"daq\": {\n") +
                       QStringLiteral("\t\t\t\t\"enabled\": false,\n\t\t\t\t\"interval\": 60,\n") +
                       QStringLiteral("\t\t\t\t\"changed\": false,\n\t\t\t\t\"restored\": false\n\t\t\t}\n\t\t}")))
        << last->toStdString();
}

TEST(TagLines, FindNothingWhereTheTagIsNotWhole) {
    struct Case {
        const char* what;
        QString text;
        std::size_t tag;
    } const cases[] = {
        {"past the last tag", kMemo, 3},
        {"no tags member", QStringLiteral("[\n{\n\t\"id\": \"d_1\"\n}\n]"), 0},
        {"the memo cut inside a tag", kMemo.left(kMemo.indexOf(QStringLiteral("\"name\": \"FlowRate\""))), 2},
        {"an empty memo", QString(), 0},
        {"text typed in its place", QStringLiteral("uno\ndos"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinesOfTag(c.text, c.tag), std::nullopt) << c.what;
    }
}

/// An import file of `tags` tag records as a conversion writes it, with
/// CR LF where it has them; tag `i` has `i % 6` fields after its "id", so
/// that tags open and close at every place of the memo's blocks.
std::string ImportFileOfTags(int tags) {
    std::string text = "[\r\n{\n\t\"id\": \"d_1\",\n\t\"name\": \"PLC\",\n\t\"tags\": {\n";
    const char* const fields[] = {"name", "type", "address", "memaddress", "scale"};
    for (int i = 0; i < tags; ++i) {
        const std::string id = "t_" + std::to_string(i);
        text += "\t\t\"" + id + "\": {\n\t\t\t\"id\": \"" + id + "\"";
        for (int f = 0; f < i % 6 && f < 5; ++f)
            text += std::string(",\n\t\t\t\"") + fields[f] + "\": \"" + std::to_string(f) + "\"";
        text += i + 1 < tags ? "\n\t\t},\n" : "\n\t\t}\n";
    }
    return text + "\t}\n}\r\n]\r\n";
}

/// What TagLines finds for every tag and one past the last: in the memo's
/// document, as the memo finds it, and in the memo's plain text, which all agree.
void ExpectTheMemoAgreesWithItsPlainText(const Memo& memo, std::size_t tags, const char* what) {
    const QString plain = memo.toPlainText();
    for (std::size_t tag = 0; tag <= tags; ++tag) {
        const std::optional<TextSpan> inText = TagLines(plain, tag);
        for (const auto& [inDocument, how] : {std::pair{TagLines(*memo.document(), tag), "the document"},
                                              std::pair{memo.TagLinesOf(tag), "the memo"}}) {
            ASSERT_EQ(inDocument.has_value(), inText.has_value()) << what << ", " << how << ", tag " << tag;
            if (!inText) continue;
            EXPECT_EQ(inDocument->start, inText->start) << what << ", " << how << ", tag " << tag;
            EXPECT_EQ(inDocument->length, inText->length) << what << ", " << how << ", tag " << tag;
        }
    }
}

TEST(TagLines, InTheMemoAreTheLinesItsPlainTextHas) {
    constexpr int kTags = 600;  // some 3,000 lines: the memo fills the most of them from the event loop
    Memo memo;
    memo.ReplaceText(ImportFileOfTags(kTags));
    ASSERT_TRUE(memo.IsFilling());
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags, "while filling");
    WaitUntilFilled(memo);
    ASSERT_GT(memo.document()->blockCount(), 40);
    const QString last =
        test::Q("\t\t\"t_" + std::to_string(kTags - 1) + "\": {\n\t\t\t\"id\": \"t_" + std::to_string(kTags - 1) +
                "\",\n\t\t\t\"name\": \"0\",\n\t\t\t\"type\": \"1\",\n"
                "\t\t\t\"address\": \"2\",\n\t\t\t\"memaddress\": \"3\",\n\t\t\t\"scale\": \"4\"\n\t\t}");
    const std::optional<TextSpan> span = memo.TagLinesOf(kTags - 1);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(memo.toPlainText().mid(span->start, span->length), last);
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags, "as written");

    // Separators in the file's text break its lines in the memo too: here
    // one opens a tag inside a value, and another ends "tags" within a line.
    std::string separated = ImportFileOfTags(kTags);
    separated.insert(separated.find("\"t_300\""), "\"x\xE2\x80\xA8\t\t\"t_between\": {\xE2\x80\xA9\t\t},\n\t\t");
    separated.insert(separated.find("\"t_500\""), "\xE2\x80\xA8}");
    memo.ReplaceText(separated);
    WaitUntilFilled(memo);
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags + 1, "with separators");
    memo.ReplaceText(ImportFileOfTags(kTags));
    WaitUntilFilled(memo);

    // What the user types counts as it stands: a line that opens a tag, a
    // tag's line split in two (which ends "tags" there), a no-break space in
    // the "tags" line.
    QTextCursor cursor(memo.document());
    cursor.setPosition(static_cast<int>(span->start) - 1);
    cursor.insertText(QStringLiteral("\n\t\t\"typed\": {"));
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags + 1, "a tag line typed");
    cursor.setPosition(static_cast<int>(memo.TagLinesOf(100)->start) + 5);
    cursor.insertText(QStringLiteral("\n"));
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags, "a line split");
    const int tagsLine = static_cast<int>(memo.toPlainText().indexOf(QStringLiteral("\"tags\": {")));
    cursor.setPosition(tagsLine + 7);
    cursor.deleteChar();
    cursor.insertText(QString(QChar::Nbsp));
    ASSERT_TRUE(TagLines(memo.toPlainText(), 0).has_value());
    ExpectTheMemoAgreesWithItsPlainText(memo, kTags, "a no-break space");
    cursor.setPosition(tagsLine - 1);
    cursor.insertText(QStringLiteral("x"));
    EXPECT_EQ(memo.TagLinesOf(0), std::nullopt) << "no line opens \"tags\"";
}

}  // namespace
}  // namespace zorvan
