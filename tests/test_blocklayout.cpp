// The layout of copied text's paragraphs taken from the rich text's structure: list markers,
// the space between blocks, raised and lowered characters; and the document that prints it.
#include "platform/blocklayout.h"
#include "platform/styledtextfield.h"
#include "richtext/blocks.h"
#include "support/rows.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using platform::BlockLayout;
using platform::ParagraphLayout;
using platform::ShiftedRange;

namespace {

// Reads a file from TAPSEL_TEST_DATA and turns every line end into \r, the paragraph separator
// blockLayoutFor splits on. The two replacements must run in this order: "\r\n" first becomes a
// single \r, then any lone \n becomes \r, so "a\r\nb\nc" gives "a\rb\rc". Replacing \n first would
// turn each \r\n into \r\r and add an empty paragraph. A file that fails to open records a
// non-fatal failure, and the test carries on.
QString readData(const QString &name)
{
    QFile f(QStringLiteral(TAPSEL_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QChar('\n'), QChar('\r'));
    return text;
}

// A paragraph's layout, space above rounded to a tenth of a point.
std::string shown(const ParagraphLayout &p)
{
    // spaceAbove is rounded to one decimal before formatting, so small float differences don't
    // break the string match. For example, 0.83 em of 18 pt is 14.94, qRound(149.4) is 149, and
    // 149 / 10.0 is 14.9. A whole value such as 12.0 prints as "12".
    return QStringLiteral("#%1 above %2 indent %3 marker '%4'")
        .arg(p.paragraph)
        .arg(qRound(p.spaceAbove * 10) / 10.0)
        .arg(p.indent)
        .arg(p.marker)
        .toStdString();
}

// Flattens a layout into one list of strings: every paragraph in layout order first, then every
// shifted range as "raised start+length" or "lowered start+length". One EXPECT_EQ then checks both
// lists and their order. An empty layout gives an empty vector, which is what the "gives nothing"
// snippets expect.
std::vector<std::string> shown(const BlockLayout &layout)
{
    std::vector<std::string> out;
    for (const ParagraphLayout &p : layout.paragraphs)
        out.push_back(shown(p));
    for (const ShiftedRange &r : layout.shifted)
        out.push_back(QStringLiteral("%1 %2+%3")
                          .arg(r.raised ? QLatin1String("raised") : QLatin1String("lowered"))
                          .arg(r.start)
                          .arg(r.length)
                          .toStdString());
    return out;
}

// One case of the parameterised test: the copied rich text, the plain text it is matched against,
// and the expected strings from shown().
struct Snippet {
    const char *name;
    const char *html;
    const char *plain; // \n for the paragraph breaks
    // Only paragraphs the layout carries appear here. A paragraph with no space, indent or marker
    // has no entry, which is why the heading snippet lists #1 and #2 but no #0.
    std::vector<std::string> layout;
};

class Snippets : public ::testing::TestWithParam<Snippet> {};

// The snippets write paragraph breaks as \n for readability. They become \r here, the same form
// readData produces for the fixtures.
TEST_P(Snippets, GiveTheLayoutBrowsersShow)
{
    const Snippet &s = GetParam();
    QString plain = QString::fromUtf8(s.plain);
    plain.replace(QChar('\n'), QChar('\r'));
    EXPECT_EQ(shown(richtext::blockLayoutFor(plain, QString::fromUtf8(s.html))), s.layout);
}

// Sizes: the body 12 pt; h2 18 pt, its margins 0.83 em (14.9 pt); a paragraph's 1 em (12 pt).
INSTANTIATE_TEST_SUITE_P(
    BlockLayout, Snippets,
    ::testing::Values(
        Snippet{"numbers count from start and value",
                "<ol start=\"3\"><li>a</li><li value=\"7\">b</li><li>c</li></ol>",
                "a\nb\nc",
                {"#0 above 0 indent 30 marker '3.'", "#1 above 0 indent 30 marker '7.'",
                 "#2 above 0 indent 30 marker '8.'"}},
        Snippet{"letters and roman numerals by type",
                "<ol type=\"a\"><li>x</li><li value=\"28\">y</li></ol>"
                "<ol type=\"I\" start=\"4\"><li>z</li></ol>",
                "x\ny\nz",
                {"#0 above 0 indent 30 marker 'a.'", "#1 above 0 indent 30 marker 'ab.'",
                 "#2 above 12 indent 30 marker 'IV.'"}},
        Snippet{"bullets by nesting level",
                "<ul><li>a<ul><li>b<ol><li>c<ul><li>d</li></ul></li></ol></li></ul></li></ul>",
                "a\nb\nc\nd",
                {"#0 above 0 indent 30 marker '\u2022'", "#1 above 0 indent 60 marker '\u25e6'",
                 "#2 above 0 indent 90 marker '1.'", "#3 above 0 indent 120 marker '\u25aa'"}},
        Snippet{"list style from CSS",
                "<style>ul.plain { list-style: none }</style><ul class=\"plain\"><li>a</li></ul>"
                "<ol style=\"list-style-type: upper-alpha\"><li>b</li>"
                "<li style=\"list-style-type: square\">c</li></ol>",
                "a\nb\nc",
                {"#0 above 0 indent 30 marker ''", "#1 above 12 indent 30 marker 'A.'",
                 "#2 above 0 indent 30 marker '\u25aa'"}},
        Snippet{"a heading between paragraphs has space above and below",
                "<p>one</p><h2>Two</h2><p>three</p>",
                "one\nTwo\nthree",
                {"#1 above 14.9 indent 0 marker ''", "#2 above 14.9 indent 0 marker ''"}},
        Snippet{"a blank line of the plain text is part of the space",
                "<p>one</p><h2>Two</h2><p>three</p>",
                "one\n\nTwo\n\n\nthree",
                {"#2 above 1.1 indent 0 marker ''"}},
        Snippet{"margins collapse into the largest, through nested blocks",
                "<div><p>one</p></div><div style=\"margin-top: 30px\"><h2>Two</h2></div>",
                "one\nTwo",
                {"#1 above 22.5 indent 0 marker ''"}},
        Snippet{"margins the page sets",
                "<style>p { margin: 0 0 4pt }</style><p>a</p><p style=\"margin-top: 2em\">b</p>"
                "<p>c</p>",
                "a\nb\nc",
                {"#1 above 24 indent 0 marker ''", "#2 above 4 indent 0 marker ''"}},
        Snippet{"the first block has no space above",
                "<h1>Title</h1><p>body</p>",
                "Title\nbody",
                {"#1 above 16.1 indent 0 marker ''"}},
        Snippet{"a marker the plain text holds is not drawn again",
                "<ol><li><p>Buy a ticket</p></li><li><p>Board the ferry</p></li></ol>"
                "<ul><li>a warm coat</li></ul>",
                "    1. Buy a ticket\n    2. Board the ferry\n    \u2022 a warm coat",
                {"#0 above 0 indent 30 marker ''", "#1 above 12 indent 30 marker ''",
                 "#2 above 12 indent 30 marker ''"}},
        Snippet{"cells of a table take no space from their paragraphs",
                "<p>before</p><table><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                "<tr><td><p>c</p></td></tr></table>",
                "before\na\tb\nc",
                {"#1 above 12 indent 0 marker ''"}},
        Snippet{"superscripts and subscripts",
                "<p>x<sup>2</sup> H<sub>2</sub>O, the 2<span style=\"vertical-align: super\">"
                "nd</span> <sup><b>1</b>0</sup></p>",
                "x2 H2O, the 2nd 10",
                {"raised 1+1", "lowered 4+1", "raised 13+2", "raised 16+2"}},
        Snippet{"hidden lists give nothing",
                "<ul style=\"display: none\"><li>a</li></ul><p>b</p>",
                "b",
                {}},
        Snippet{"rich text that is not this text gives nothing",
                "<ol><li>apples</li></ol>",
                "something else entirely",
                {}}),
    RowName());

// The fixtures: what the browsers put on the clipboard for blocks-page.html.
TEST(BlockLayout, RealBrowsersPagesGiveMarkersSpaceAndRaisedCharacters)
{
    // Each fixture is the plain and rich text a browser put on the clipboard for the same page.
    // SCOPED_TRACE tags every failure with the fixture's name.
    for (const char *name : {"chromium-156-blocks", "firefox-esr-153-blocks"}) {
        SCOPED_TRACE(name);
        const QString plain = readData(QString::fromLatin1(name) + QStringLiteral(".txt"));
        const BlockLayout layout =
            richtext::blockLayoutFor(plain, readData(QString::fromLatin1(name) + ".html"));
        // Splitting on \r makes each list index equal to ParagraphLayout::paragraph for that line.
        const QStringList paragraphs = plain.split(QChar('\r'));
        // Looks up the layout entry of the paragraph whose text equals `text` exactly. If the
        // layout has no entry for it, the result is a default ParagraphLayout carrying only the
        // index. A text that matches no line gives index -1 and fails the EXPECT_GE.
        auto of = [&](const char *text) -> ParagraphLayout {
            const qsizetype at = paragraphs.indexOf(QString::fromUtf8(text));
            EXPECT_GE(at, 0) << text;
            ParagraphLayout none;
            none.paragraph = qint32(at);
            for (const ParagraphLayout &p : layout.paragraphs)
                if (p.paragraph == at)
                    return p;
            return none;
        };
        // List items sit in the plain text with surrounding whitespace, so matching uses the
        // trimmed line. The untrimmed line is returned so that of() can then find it by exact
        // equality. A text that matches no line adds a failure and returns an empty string.
        auto lineOf = [&](const char *text) {
            for (qsizetype k = 0; k < paragraphs.size(); ++k)
                if (paragraphs[k].trimmed() == QString::fromUtf8(text))
                    return paragraphs[k];
            ADD_FAILURE() << text;
            return QString();
        };
        EXPECT_EQ(of(qPrintable(lineOf("Buy a ticket at the kiosk"))).marker, "1.");
        EXPECT_EQ(of(qPrintable(lineOf("Show it at the gate"))).marker, "2.");
        EXPECT_EQ(of(qPrintable(lineOf("Board the ferry on the upper deck"))).marker, "3.");
        EXPECT_EQ(of(qPrintable(lineOf("A warm coat"))).marker, "\u2022");
        // A top-level item is indented 30, and each level of nesting adds 30 more, as the next
        // check's 60 shows.
        EXPECT_EQ(of(qPrintable(lineOf("A warm coat"))).indent, 30);
        EXPECT_EQ(of(qPrintable(lineOf("a small one fits the lockers"))).marker, "\u25e6");
        EXPECT_EQ(of(qPrintable(lineOf("a small one fits the lockers"))).indent, 60);
        // Each heading has about the space browsers show above it (0.83 em of 18 pt), a blank
        // line of the plain text before it counted; the first line of the selection has none.
        auto gapAbove = [&](const char *heading) {
            // The spaceAbove of a heading can be split between the layout and blank lines before
            // it in the plain text. This counts the blank lines just above and adds 1.15 × 12 =
            // 13.8 pt for each one. With one blank line and a spaceAbove of 1.1, the gap is 1.1 +
            // 13.8 = 14.9.
            const ParagraphLayout p = of(heading);
            qsizetype blank = 0;
            while (p.paragraph - blank - 1 >= 0 &&
                   paragraphs[p.paragraph - blank - 1].trimmed().isEmpty())
                ++blank;
            return p.spaceAbove + blank * 1.15 * 12;
        };
        // The first line of the selection gets no space above, even though the browser gives it a
        // margin.
        EXPECT_EQ(of(qPrintable(lineOf("Harbour timetable"))).spaceAbove, 0);
        EXPECT_NEAR(gapAbove("Before you board"), 14.9, 0.1);
        EXPECT_NEAR(gapAbove("What to bring"), 14.9, 0.1);
        // A plain paragraph outside any list gets an empty marker.
        EXPECT_EQ(of("The ferry crosses the bay four times a day in the summer season.").marker,
                  "");
        // "2nd": the "nd" raised; "H2O": the 2 lowered.
        const qsizetype nd = plain.indexOf(QLatin1String("2nd")) + 1;
        // The +1 skips the "H" so the range starts at the lowered "2". In the same way, nd's +1
        // skips the "2" so its range starts at the raised "nd".
        const qsizetype h2o = plain.indexOf(QLatin1String("H2O")) + 1;
        // Both sides have empty paragraph lists, so only the shifted ranges are compared, in
        // order. The expected order puts the two-character raised "nd" before the one-character
        // lowered digit.
        EXPECT_EQ(shown(BlockLayout{{}, layout.shifted}),
                  shown(BlockLayout{{}, {{qint32(nd), 2, true}, {qint32(h2o), 1, false}}}));
    }
}

// The document that prints: the layout as block and character formats, none on the block
// (stamp, note) merged after the text, and the same again when the text is set anew.
TEST(BlockLayout, TheFieldLaysOutItsParagraphsAndNotTheBlockAfterThem)
{
    // The field is built at 12 pt with no parent; the test uses its QTextDocument.
    platform::StyledTextField field(QFont(QStringLiteral("DejaVu Serif"), 12), nullptr);
    BlockLayout layout;
    // Paragraph 1 gets 14 pt of space above. Paragraph 2 is indented 30 with the marker "1.".
    // Paragraph 0 has no entry.
    layout.paragraphs = {{1, 14, 0, {}}, {2, 0, 30, QStringLiteral("1.")}};
    // Raises one character starting at index 1: the "2" of "x2".
    layout.shifted = {{1, 1, true}};
    // Three paragraphs separated by \r: "x2 a", "Heading" and "Item".
    const QString text = QStringLiteral("x2 a\rHeading\rItem");
    field.setTextAndStyl(text, {}, layout);
    auto formatOf = [&field](int paragraph) {
        return field.document()->findBlockByNumber(paragraph).blockFormat();
    };
    // Paragraph 0 must carry no top-margin property at all, not merely a zero one. A cursor
    // reports the format of the character before it. At position 2 that is the raised "2", with a
    // positive baseline offset. At position 3 it is the space, with offset 0, which shows the
    // raised range stops after one character.
    auto check = [&] {
        EXPECT_FALSE(formatOf(0).hasProperty(QTextFormat::BlockTopMargin));
        EXPECT_EQ(formatOf(1).topMargin(), 14);
        EXPECT_EQ(formatOf(2).leftMargin(), 30);
        EXPECT_EQ(formatOf(2).property(platform::kListMarkerProperty).toString(), "1.");
        QTextCursor at(field.document());
        at.setPosition(2); // the format of the character before: the "2"
        EXPECT_GT(at.charFormat().baselineOffset(), 0);
        at.setPosition(3);
        EXPECT_EQ(at.charFormat().baselineOffset(), 0);
    };
    check();
    // Reading the layout back gives what was set, so it can be passed on to the merge below.
    EXPECT_EQ(field.blockLayout(), layout);

    // A merge appends the stamp: its paragraphs take nothing of the list item before them.
    field.setTextAndStyl(text + QStringLiteral("\r\rstamp\rline"), field.styl(),
                         field.blockLayout());
    // The first three paragraphs keep their formats after the text is set again with the appended
    // lines.
    check();
    // Appending "\r\rstamp\rline" adds blocks 3 to 5: an empty one, "stamp" and "line". None of
    // them may inherit the marker or left margin of the list item "Item" above them.
    for (int k = 3; k < field.document()->blockCount(); ++k) {
        EXPECT_FALSE(formatOf(k).hasProperty(platform::kListMarkerProperty)) << k;
        EXPECT_FALSE(formatOf(k).hasProperty(QTextFormat::BlockLeftMargin)) << k;
    }

    // Another text without a layout: nothing of the last one stays.
    field.setTextAndStyl(QStringLiteral("one\rtwo\rthree"), {});
    // Setting text with the two-argument form clears the layout, and no top margin is left on the
    // new paragraphs.
    EXPECT_TRUE(field.blockLayout().isEmpty());
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(formatOf(k).hasProperty(QTextFormat::BlockTopMargin)) << k;

    // Text the leading spaces of which indent it already: the margin makes up the rest.
    field.setTextAndStyl(QStringLiteral("    Item"), {}, BlockLayout{{{0, 0, 30, {}}}, {}});
    // The four leading spaces already indent "Item", so the left margin only adds the rest of the
    // 30. It must be strictly between 0 and 30.
    EXPECT_GT(formatOf(0).leftMargin(), 0);
    EXPECT_LT(formatOf(0).leftMargin(), 30);
}

} // namespace
