// Finding a tag record's lines in the memo's text of an import file.

#include <optional>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "conversion/memo_text.h"
#include "tag_lines.h"
#include "tests/support/temp_folder.h"
#include "window_harness.h"

namespace zorvan {
namespace {

/// The worked example's import file as the memo shows it.
const QString kMemo =
    test::Q(MemoText(zorvan::testing::ReadBytes(ZORVAN_GOLDEN_DIR "/rio8/expected.JSON")));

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
                                                   "\t\t\t\"memaddress\": \"000000\"\n"
                                                   "\t\t},"));
    const std::optional<QString> last = LinesOfTag(kMemo, 2);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->startsWith(QStringLiteral("\t\t\"t_44444444-55556666\": {\n"))) << last->toStdString();
    EXPECT_TRUE(last->endsWith(QStringLiteral("\"memaddress\": \"300000\"\n\t\t}"))) << last->toStdString();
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

}  // namespace
}  // namespace zorvan
