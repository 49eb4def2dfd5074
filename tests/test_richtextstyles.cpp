// Styles of copied text taken from the rich text programs offer with it: real programs'
// clipboards, CSS sizes, faces and colours, and the alignment of the two texts.
#include "platform/styl.h"
#include "richtext/align.h"
#include "richtext/html.h"
#include "richtext/rtf.h"
#include "richtext/runs.h"

#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <gtest/gtest.h>

namespace styl = platform::styl;

namespace {

// Reads a fixture from the test data directory and decodes it as UTF-8.
QString readData(const QString &name)
{
    QFile f(QStringLiteral(TAPSEL_TEST_DATA "/") + name);
    // EXPECT rather than ASSERT: a missing fixture records a failure but still returns an empty
    // string. The case then goes on, its later checks fail as well, and the file's name is printed
    // with the first failure.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return QString::fromUtf8(f.readAll());
}

// What Tapsel reads as the clipboard's text: CR line breaks.
QString asClipboardText(QString text)
{
    // Pairs must be replaced before single line feeds. Otherwise every CRLF would become two CRs
    // and double each line break. For example, "a\r\nb\nc" becomes "a\rb\rc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QChar('\n'), QChar('\r'));
    return text;
}

// The run that styles the first character of word in text.
std::optional<styl::Run> runAt(const QByteArray &record, const QString &text, const QString &word,
                               int nth = 1)
{
    // Finds the nth occurrence. With nth=1 the loop stops at once. With nth=2 it decrements to 1
    // and searches again from one past the first hit. A word not found, or found fewer than nth
    // times, leaves -1 and gives nullopt.
    qsizetype at = text.indexOf(word);
    while (at >= 0 && --nth > 0)
        at = text.indexOf(word, at + 1);
    if (at < 0)
        return std::nullopt;
    // The text length lets decode turn the record into runs for this text. Decoding again on every
    // probe keeps the helper independent of the caller.
    const QList<styl::Run> runs = styl::decode(record, text.size());
    std::optional<styl::Run> found;
    // Runs come in rising start order, which expectSound checks, so the last run starting at or
    // before the word is the one covering its first character. For example, with runs at 0 and 6
    // and a word at 4, the run at 0 is chosen.
    for (const styl::Run &r : runs)
        if (r.start <= at)
            found = r;
    return found;
}

// An expected appearance: the size in points, the three face flags, and an opaque QRgb colour.
struct Look {
    int size;
    bool bold;
    bool italic;
    bool underline;
    QRgb color;
};

// Compares the run covering the word's first character (of its nth occurrence) with the expected
// look. Only that first character's run is checked, not the whole word.
void expectLook(const QByteArray &record, const QString &text, const QString &word, const Look &l,
                int nth = 1)
{
    // Cases probe many words in one loop, so each failure below is labelled with the word it came
    // from.
    SCOPED_TRACE(word.toStdString());
    const auto r = runAt(record, text, word, nth);
    // The ASSERT returns only from this helper. The calling loop goes on to its next word.
    ASSERT_TRUE(r.has_value()) << "no run for the word";
    EXPECT_EQ(r->size, l.size);
    EXPECT_EQ(bool(r->face & styl::Bold), l.bold);
    EXPECT_EQ(bool(r->face & styl::Italic), l.italic);
    EXPECT_EQ(bool(r->face & styl::Underline), l.underline);
    // Run colour components are 16 bits wide. Shifting by 8 keeps the high byte, e.g. 0xffff
    // becomes 0xff, so the result compares with an 8-bit qRgb. On failure the actual colour is
    // printed in hex.
    EXPECT_EQ(qRgb(r->red >> 8, r->green >> 8, r->blue >> 8), l.color)
        << std::hex << qRgb(r->red >> 8, r->green >> 8, r->blue >> 8);
}

// The invariants every record of the conversion keeps.
void expectSound(const QByteArray &record, qsizetype textLength)
{
    // An empty record is a valid outcome that means no styles, and the copy prints plain. So there
    // is nothing further to check.
    if (record.isEmpty())
        return;
    ASSERT_GE(record.size(), 2);
    // The layout is a big-endian 16-bit run count followed by kRunSize bytes per run. The size
    // check ties the two together: a count of 3 needs exactly 2 + 3 * kRunSize bytes.
    const qint16 count = qFromBigEndian<qint16>(record.constData());
    ASSERT_GT(count, 0);
    ASSERT_EQ(record.size(), 2 + styl::kRunSize * count);
    const QList<styl::Run> runs = styl::decode(record, textLength);
    ASSERT_EQ(runs.size(), count);
    // The first run must start at 0, or the text's opening characters would have no style.
    EXPECT_EQ(runs[0].start, 0);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Sizes stay within 1 to 360 points, the same bounds the zero-size and huge-size cases
        // expect after clamping.
        EXPECT_GE(runs[i].size, 1);
        EXPECT_LE(runs[i].size, 360);
        if (i > 0) {
            // Starts strictly increase, which is what lets runAt take the last run at or before a
            // position.
            EXPECT_GT(runs[i].start, runs[i - 1].start);
        }
        // qMax lets a record over empty text still have its single run start at 0. Otherwise every
        // start must lie inside the text.
        EXPECT_LT(runs[i].start, qMax<qsizetype>(1, textLength));
    }
}

// Both carry alpha 0xff, as qRgb's results do, so they compare equal to the colours expectLook
// builds.
constexpr QRgb kBlack = 0xff000000, kRed = 0xffff0000;

} // namespace

// Each fixture pairs a clipboard's plain text (.txt) with the HTML offered beside it. stylesFor
// aligns the two, and chosen words must keep the size, face and colour the HTML gives them.
TEST(RichTextStyles, RealProgramsClipboardsKeepHeadingBoldItalicColourAndLink)
{
    struct Word {
        const char *word;
        Look look;
        // Picks a later occurrence when an earlier one of the same word has another look, e.g. the
        // second "nine" in the document fixture.
        int nth = 1; // which occurrence of the word
    };
    // 12 points is the body size these fixtures expect for text with no size of its own.
    const Look body{12, false, false, false, kBlack};
    const Look boldRed{12, true, false, false, kRed};
    const Look italic{12, false, true, false, kBlack};
    const Look underlined{12, false, false, true, kBlack};
    // Not opaque black: the code page's text colour, which the expectations keep as it is rather
    // than printing it black.
    const QRgb kGrey = qRgb(34, 34, 34);
    struct Case {
        const char *fixture;
        QList<Word> words;
    } cases[] = {
        {"chromium-156",
         {{"Harbour", {30, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"tomorrow", body},
          {"umbrella", italic},
          {"First", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0xee)}}}},
        // Its text starts with a blank line: a body line, not one as tall as the heading.
        {"firefox-esr-153",
         {{"\rHarbour", body},
          {"Harbour", {30, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"tomorrow", body},
          {"umbrella", italic},
          {"Second", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0xee)}}}},
        // A technical page with code and no font size of its own: code at the browsers'
        // fixed-font size (13 of 16 px); Chromium's keeps the syntax colours, Firefox's HTML
        // only names their classes.
        {"chromium-156-code",
         {{"Call", {12, false, false, false, kGrey}},
          {"departures", {10, false, false, false, kGrey}},
          {"import", {10, true, false, false, qRgb(160, 32, 240)}},
          {"harbour\r", {10, false, false, false, kGrey}},
          {"# the ferries", {10, false, true, false, qRgb(34, 139, 34)}},
          {"\"pier4\"", {10, false, false, false, qRgb(178, 34, 34)}},
          {"timetable", {12, false, false, false, kGrey}}}},
        {"firefox-esr-153-code",
         {{"Call", body},
          {"departures", {10, false, false, false, kBlack}},
          {"import", {10, false, false, false, kBlack}},
          {"\"pier4\"", {10, false, false, false, kBlack}},
          {"timetable", body}}},
        {"qt-6.4.2-qtextedit",
         {{"Harbour", {24, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"umbrella", italic},
          {"First", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0xff)}}}},
        // A document with a Heading 1 of 24 pt, a table, an 18 pt phrase, a paragraph style of
        // its own, a numbered list, a font, a superscript, a highlight and grey words; its
        // HTML has a style sheet of class rules, <font> tags and a NUL at the end.
        {"libreoffice-writer-7.4",
         {{"Harbour", {24, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"tomorrow", body},
          {"umbrella", italic},
          {"First", body},
          {"Second", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0x80)}},
          {"queue", underlined},
          {"large notice", {18, false, false, false, kBlack}},
          {"board", body},
          {"Departure", body},
          {"nine", boldRed, 2},
          {"sharp", body, 2},
          {"half past", body},
          {"ten", italic},
          {"Mind the gap", {14, false, true, false, qRgb(0, 0, 0xff)}},
          {"Buy", body},
          {"kiosk", body},
          {"nd deck", {10, false, false, false, kBlack}},
          {" deck", body},
          {"bright", body},
          {"faint words", {12, false, false, false, qRgb(0x80, 0x80, 0x80)}},
          {"end of the news", body}}},
        // A message shown in its own window, and one in the compose window.
        {"thunderbird-153-message",
         {{"\rHarbour", body},
          {"Harbour", {24, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"umbrella", italic},
          {"First", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0xee)}},
          {"queue", underlined},
          {"large notice", {18, false, false, false, kBlack}},
          {"board", body}}},
        // A plain-text message: Thunderbird's fixed font at 12 px, *bold*, /italic/ and
        // _underline_ in its own markup (underline from its own style sheet), a quote in colour.
        {"thunderbird-153-plain",
         {{"Harbour", {9, false, false, false, kBlack}},
          {"*nine sharp*", {9, true, false, false, kBlack}},
          {"tomorrow", {9, false, false, false, kBlack}},
          {"umbrella", {9, false, true, false, kBlack}},
          {"queue", {9, false, false, true, kBlack}},
          {" at gate", {9, false, false, false, kBlack}},
          {"https", {9, false, false, true, qRgb(0, 0, 0xee)}},
          {"Is the ferry", {9, false, false, false, qRgb(0, 0x7c, 0xff)}},
          {"The harbour office", {9, false, false, false, kBlack}}}},
        {"thunderbird-153-compose",
         {{"Harbour", {24, true, false, false, kBlack}},
          {"ferry", body},
          {"nine sharp", boldRed},
          {"umbrella", italic},
          {"Second", body},
          {"timetable", {12, false, false, true, qRgb(0, 0, 0xee)}},
          {"queue", underlined},
          {"large notice", {18, false, false, false, kBlack}},
          {"board", body}}},
        // A range of a sheet: tabs between cells in the text, a <table> in the HTML with each
        // cell's size in its style, <b>, <i>, <u> and <font color>, numbers as formatted
        // (12.00); the red of a negative number's format is not in it. A tab is no larger than
        // the cells beside it, not the 12 pt of the white space between the HTML's cells.
        {"gnumeric-1.12.55",
         {{"Boat", {10, true, false, false, kBlack}},
          {"\tDeparts", {10, true, false, false, kBlack}},
          {"Seats", {10, true, false, false, kBlack}},
          {"Ferry", {10, false, false, false, kBlack}},
          {"4.50", {10, false, false, false, kBlack}},
          {"Water taxi", {10, false, false, false, kRed}},
          {"09:30", {10, false, false, false, kBlack}},
          {"12.00", {10, false, false, false, kBlack}},
          {"Island shuttle", {10, false, true, false, kBlack}},
          {"10:15", {10, false, false, false, kBlack}},
          {"Night boat", {18, false, false, false, kBlack}},
          {"\t22:00", {10, false, false, false, kBlack}},
          {"22:00", {10, false, false, false, kBlack}},
          {"-4.50", {10, false, false, false, kBlack}},
          {"Total", {10, false, false, true, kBlack}},
          {"28.00", {10, false, false, false, kBlack}},
          {"228", {10, false, false, false, kBlack}}}},
        // A range with a long cell and empty cells, and a web table with a heading above it.
        {"gnumeric-1.12.55-budget",
         {{"Item", {10, true, false, false, kBlack}},
          {"Amount", {10, true, false, false, kBlack}},
          {"costs", {10, false, false, false, kBlack}},
          {"1300", {10, false, false, false, kBlack}},
          {"over budget", {10, false, false, false, kRed}},
          {"95.00", {10, false, false, false, kBlack}},
          {"Total", {10, true, false, false, kBlack}},
          {"4435.75", {10, true, false, false, kBlack}}}},
        {"chromium-156-table",
         {{"Harbour", {24, true, false, false, kBlack}},
          {"Fares and seats", body},
          {"Boat", {12, true, false, false, kBlack}},
          {"lighthouse", body},
          {"Water taxi", {12, false, false, false, qRgb(204, 0, 0)}},
          {"Island shuttle", italic},
          {"9.75", {12, true, false, false, kBlack}},
          {"Children", body}}},
    };
    // Each fixture's name prefixes every failure, since many fixtures share word lists.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        // Only the plain text gets CR line breaks, like the clipboard's. The HTML is read
        // unchanged.
        const QString text = asClipboardText(readData(QString::fromLatin1(c.fixture) + ".txt"));
        const QString html = readData(QString::fromLatin1(c.fixture) + ".html");
        const QByteArray record = richtext::stylesFor(text, html);
        // The record's structure is checked before any word is probed, so a malformed record fails
        // here first.
        expectSound(record, text.size());
        for (const Word &w : c.words)
            expectLook(record, text, QString::fromUtf8(w.word), w.look, w.nth);
    }
}

// Each case is a small HTML snippet whose word "w" must come out with the given points, faces and
// colour. The plain text is the HTML's own words, so alignment is trivial and only style
// resolution is tested.
TEST(RichTextStyles, SizesFacesAndColoursResolveAsBrowsersDo)
{
    struct Case {
        const char *name;
        const char *html; // the word "w" is probed; the plain text is the HTML's words
        // Worked numbers behind the expectations: 40 px × 3/4 gives 30 pt. 1.5 em of 20 pt gives
        // 30. 2 rem ignores the parent's 30 pt and gives 24, a root of 12 pt. 150 % of 20 px is 30
        // px, or 22.5 pt, expected as 23. An h2 in 20 px gives the same 23. Red at alpha 0x80 over
        // white leaves green and blue at 127.
        Look look;
    } cases[] = {
        {"px is three quarters of a point",
         "<p>x <span style=\"font-size:40px\">w</span>",
         {30, false, false, false, kBlack}},
        {"pt", "<p>x <span style=\"font-size: 9pt\">w</span>", {9, false, false, false, kBlack}},
        {"em of the enclosing element",
         "<div style=\"font-size:20pt\">x <span style=\"font-size:1.5em\">w</span></div>",
         {30, false, false, false, kBlack}},
        {"rem of the root, not the parent",
         "<div style=\"font-size:30pt\">x <span style=\"font-size:2rem\">w</span></div>",
         {24, false, false, false, kBlack}},
        {"percent",
         "<div style=\"font-size:20px\">x <span style=\"font-size:150%\">w</span></div>",
         {23, false, false, false, kBlack}},
        {"keyword",
         "<p>x <span style=\"font-size:x-large\">w</span>",
         {18, false, false, false, kBlack}},
        {"h1 default, bold", "<p>x</p><h1>w</h1>", {24, true, false, false, kBlack}},
        {"h2 default inside 20px",
         "<div style=\"font-size:20px\">x<h2>w</h2></div>",
         {23, true, false, false, kBlack}},
        {"h3 with its own size",
         "<p>x</p><h3 style=\"font-size:10pt\">w</h3>",
         {10, true, false, false, kBlack}},
        {"huge clamped to a page",
         "<p>x <span style=\"font-size:99999999pt\">w</span>",
         {360, false, false, false, kBlack}},
        {"zero size still prints",
         "<p>x <span style=\"font-size:0px\">w</span>",
         {1, false, false, false, kBlack}},
        {"font size 6", "<p>x <font size=\"6\">w</font>", {24, false, false, false, kBlack}},
        {"font size +1", "<p>x <font size=\"+1\">w</font>", {14, false, false, false, kBlack}},
        {"weight 600 is bold",
         "<p>x <span style=\"font-weight:600\">w</span>",
         {12, true, false, false, kBlack}},
        {"weight 500 is not",
         "<p>x <span style=\"font-weight:500\">w</span>",
         {12, false, false, false, kBlack}},
        {"strong", "<p>x <strong>w</strong>", {12, true, false, false, kBlack}},
        {"oblique",
         "<p>x <span style=\"font-style: oblique 10deg\">w</span>",
         {12, false, true, false, kBlack}},
        {"em element", "<p>x <em>w</em>", {12, false, true, false, kBlack}},
        {"font shorthand",
         "<p>x <span style=\"font: italic bold 20px/1.2 serif\">w</span>",
         {15, true, true, false, kBlack}},
        {"underline",
         "<p>x <span style=\"text-decoration: underline dotted\">w</span>",
         {12, false, false, true, kBlack}},
        {"link without underline",
         "<p>x <a href=\"#\" style=\"text-decoration:none; color:green\">w</a>",
         {12, false, false, false, qRgb(0, 128, 0)}},
        {"font color",
         "<p>x <font color=\"#00f\">w</font>",
         {12, false, false, false, qRgb(0, 0, 255)}},
        {"legacy colour without #",
         "<p>x <font color=\"00ff00\">w</font>",
         {12, false, false, false, qRgb(0, 255, 0)}},
        {"colour name",
         "<p>x <span style=\"color: Purple\">w</span>",
         {12, false, false, false, qRgb(128, 0, 128)}},
        {"rgb with spaces",
         "<p>x <span style=\"color: rgb(0 128 0)\">w</span>",
         {12, false, false, false, qRgb(0, 128, 0)}},
        {"rgba",
         "<p>x <span style=\"color: rgba(0, 0, 255, 1)\">w</span>",
         {12, false, false, false, qRgb(0, 0, 255)}},
        {"hsl",
         "<p>x <span style=\"color: hsl(120, 100%, 25%)\">w</span>",
         {12, false, false, false, qRgb(0, 128, 0)}},
        {"half transparent on white",
         "<p>x <span style=\"color: #ff000080\">w</span>",
         {12, false, false, false, qRgb(255, 127, 127)}},
        {"white for a dark page prints black",
         "<body style=\"background:#000; color:#fff\">x <b>w</b>",
         {12, true, false, false, kBlack}},
        {"light grey prints black",
         "<p>x <span style=\"color:#eeeeee\">w</span>",
         {12, false, false, false, kBlack}},
        {"a strong colour stays",
         "<p>x <span style=\"color:#ffff00\">w</span>",
         {12, false, false, false, qRgb(255, 255, 0)}},
        {"class rule of a style sheet",
         "<style>p.note { color: red } .big { font-size: 20pt }</style><p class=\"note\">x <span "
         "class=\"big\">w</span>",
         {20, false, false, false, kRed}},
        {"a later value of a rule replaces the earlier one",
         "<style>.c { color: red; font-size: 20pt } .c { color: blue }</style><p>x <span "
         "class=\"c c C\">w</span>",
         {20, false, false, false, qRgb(0, 0, 255)}},
        {"a value not understood leaves the one before",
         "<style>.c { color: red; color: bogus; font-size: 20pt; font-size: huge }</style><p>x "
         "<span class=c>w</span>",
         {20, false, false, false, kRed}},
        {"XML-style empty elements in the head",
         "<html><head><meta charset=\"utf-8\"/><title/><style type=\"text/css\"/></head><body>"
         "<p>x <b><i>w</i></b></p></body></html>",
         {12, true, true, false, kBlack}},
        {"inline style beats the sheet",
         "<style>span { color: red }</style><p>x <span style=\"color:blue\">w</span>",
         {12, false, false, false, qRgb(0, 0, 255)}},
        {"entity in a style attribute",
         "<p>x <span style=\"font-family: &quot;No Such&quot;; font-size: 16pt\">w</span>",
         {16, false, false, false, kBlack}},
        {"unclosed paragraphs",
         "<p>x<p style=\"font-size:20pt\">y<p>w",
         {12, false, false, false, kBlack}},
    };
    // The case's name is printed with its failures.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = QString::fromUtf8(c.html);
        // The HTML is parsed once here only to derive the plain text that stylesFor then aligns
        // against the same HTML.
        const richtext::StyledText parsed = richtext::parseHtml(html);
        // simplified() collapses runs of white space and trims the ends, so "<p>x <span
        // ...>w</span>" yields "x w". The probed "w" then never starts the text.
        const QString plain = parsed.text.simplified();
        const QByteArray record = richtext::stylesFor(plain, html);
        // Even extreme inputs such as the 99999999 pt size must leave a well-formed record,
        // clamped to 360.
        expectSound(record, plain.size());
        expectLook(record, plain, QStringLiteral("w"), c.look);
    }
}

// parseHtml's text must decode character references, comments and head content as a browser would.
// The comparison is exact, with no simplification.
TEST(RichTextStyles, HtmlTextReadsAsBrowsersReadIt)
{
    struct Case {
        const char *name;
        const char *html;
        const char *text; // UTF-8
    } cases[] = {
        {"named references", "&alpha;&Scaron;&notin;&hellip;", "\u03b1\u0160\u2209\u2026"},
        {"a name for two characters", "&NotEqualTilde;", "\u2242\u0338"},
        {"numeric", "&#x41;&#66;&#X43;", "ABC"},
        {"numeric with many digits", "&#0000000065;", "A"},
        {"beyond Unicode, nothing, half a pair", "&#x110000;&#0;&#xD800;", "\ufffd\ufffd\ufffd"},
        {"0x80 to 0x9f as windows-1252", "&#150;&#x80;&#x9F;&#x81;", "\u2013\u20ac\u0178\u0081"},
        {"without a semicolon where HTML allows it", "&copy 2024 &amp; &lt", "\u00a9 2024 & <"},
        {"the longest name that fits", "&notit;", "\u00acit;"},
        {"not a reference", "&bogus; & &#; &#x;", "&bogus; & &#; &#x;"},
        {"comments", "a<!-- b <i>c</i> -->d", "ad"},
        {"a style sheet in the head", "<head><style>p { color: red }</style></head>x", "x"},
        {"self-closed title", "<html><head><title/></head><body>x</body></html>", "x"},
        {"a title with its end tag", "<title>t</title>x", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // parseHtml's text is compared as is, so comments, style sheets and titles must add no
        // characters at all, not even white space.
        EXPECT_EQ(richtext::parseHtml(QString::fromUtf8(c.html)).text, QString::fromUtf8(c.text));
    }
}

// Monospace text with no explicit length takes the browsers' fixed-font size, 13 px printed as 10
// pt, instead of the 16 px default printed as 12 pt. Lists with other families, or explicit
// lengths, keep the ordinary default.
TEST(RichTextStyles, MonospaceAloneTakesTheBrowsersFixedSizeWhereNoLengthIsGiven)
{
    // As Chromium 156 computes these (getComputedStyle): 13 px is 10 pt printed, 16 px 12.
    struct Case {
        const char *name;
        const char *html;
        // These are expected points after rounding. For example, 200 % inside pre is 26 px, which
        // is 19.5 pt and expected as 20.
        int points;
    } cases[] = {
        {"pre", "<pre>w</pre>", 10},
        {"code, kbd, samp, tt", "<code>c</code> <kbd>k</kbd> <samp>s</samp> <tt>w</tt>", 10},
        {"monospace alone", "<span style=\"font-family: monospace\">w</span>", 10},
        {"a list ending in monospace",
         "<pre style=\"font-family: monaco, courier, monospace\">w</pre>", 12},
        {"monospace twice", "<code style=\"font-family: monospace, monospace\">w</code>", 12},
        {"a named fixed family", "<span style=\"font-family: 'Courier New'\">w</span>", 12},
        {"code in serif", "<code style=\"font-family: serif\">w</code>", 12},
        {"back to the default size inside",
         "<div style=\"font-family: monospace\"><span style=\"font-family: monaco, "
         "monospace\">w</span></div>",
         12},
        {"a length stays", "<code style=\"font-size: 16px\">w</code>", 12},
        {"a length on a block around it stays", "<p style=\"font-size: 16px\"><code>w</code>", 12},
        {"a keyword is the fixed font's", "<code style=\"font-size: x-large\">w</code>", 15},
        {"relative to the fixed size", "<pre><span style=\"font-size: 200%\">w</span></pre>", 20},
        {"a heading's code", "<h1><code>w</code></h1>", 20},
        {"the font shorthand", "<span style=\"font: 700 medium monospace\">w</span>", 10},
        {"font face", "<font face=\"monospace\">w</font>", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A body paragraph comes first, so "w" follows "x" and its run is tested apart from the
        // text's start.
        const QString html = QStringLiteral("<p>x</p>") + QString::fromUtf8(c.html);
        const QString plain = richtext::parseHtml(html).text.simplified();
        // The record is built from the same HTML and its simplified text, then the run at the
        // first "w" is taken.
        const auto r = runAt(richtext::stylesFor(plain, html), plain, QStringLiteral("w"));
        ASSERT_TRUE(r.has_value());
        // Only the size is compared here. Faces and colours are covered by the earlier size and
        // colour test.
        EXPECT_EQ(r->size, c.points);
    }
}

// Each family list must resolve to the first installed family or generic name it holds, mapped to
// the name the record prints with. The mapped names such as Helvetica, Times and Courier come from
// the expectations below.
TEST(RichTextStyles, FontFamilyListsPickAnInstalledFamilyOrAGenericOne)
{
    const QString installed = QStringLiteral("DejaVu Serif");
    // The first case expects this family to be chosen from the list, so without it installed the
    // test is skipped rather than failed.
    if (!QFontDatabase::families().contains(installed))
        GTEST_SKIP() << "needs DejaVu Serif";
    struct Case {
        const char *name;
        const char *families;
        // This is the name styl::familyName gives back for the run's family number. "System" is
        // expected when nothing in the list resolves.
        QString expected; // the family printed
    } cases[] = {
        {"first installed", "'No Such Font', 'DejaVu Serif', sans-serif", installed},
        {"generic before an installed one", "NoSuchFont, sans-serif, 'DejaVu Serif'", "Helvetica"},
        {"generic monospace", "NoSuchFont, monospace", "Courier"},
        {"generic serif", "serif", "Times"},
        {"a known family of another system", "Arial", "Helvetica"},
        {"LibreOffice's Calibri twin where it is missing", "Carlito", "Helvetica"},
        {"LibreOffice's Cambria twin where it is missing", "Caladea", "Times"},
        {"classic name", "Courier", "Courier"},
        {"a mail reader's fixed font", "-moz-fixed", "Courier"},
        {"nothing usable keeps the document's", "NoSuchFont, AnotherOne", "System"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = QStringLiteral("<p>x <span style=\"font-family: %1\">w</span>")
                                 .arg(QString::fromUtf8(c.families));
        // The plain text is given directly, matching the HTML's words "x" and "w".
        const auto r = runAt(richtext::stylesFor(QStringLiteral("x w"), html), "x w", "w");
        ASSERT_TRUE(r.has_value());
        // Family numbers are turned back into names, so the check does not depend on which numbers
        // the table hands out.
        EXPECT_EQ(styl::familyName(r->family), c.expected);
    }
}

// Forty thousand distinct unknown families must not fill the family table. None of them resolves,
// so all text keeps the document's style.
TEST(RichTextStyles, ThousandsOfUnknownFamiliesLeaveTheFamilyTableAlone)
{
    QString html, plain;
    // Each span names a different made-up family, and the plain text mirrors the spans' words with
    // their trailing spaces.
    for (int i = 0; i < 40000; ++i) {
        html += QStringLiteral("<span style=\"font-family:'Made Up %1'\">w%1 </span>").arg(i);
        plain += QStringLiteral("w%1 ").arg(i);
    }
    const QByteArray record = richtext::stylesFor(plain, html);
    expectSound(record, plain.size());
    // A single run means no span got a family of its own. Every span is otherwise plain, so all
    // text shares one style.
    EXPECT_EQ(styl::decode(record, plain.size()).size(), 1); // all in the document's style
    // A family seen later still gets a number of its own.
    const qint16 later = styl::familyNumber(QStringLiteral("Family Named After The Flood"));
    EXPECT_NE(later, 0);
    EXPECT_EQ(styl::familyName(later), "Family Named After The Flood");
}

// align must pair each plain character with an equal rich one, ignoring case, in rising order, and
// leave unmatched what has no counterpart. The expected pattern writes '+' for a matched position
// and '.' for an unmatched one.
TEST(RichTextStyles, AlignmentMatchesTheSameCharactersInOrder)
{
    // '+' where a plain character finds its counterpart, '.' where it does not.
    const QString longJunk = QStringLiteral(
        " an inserted note that only the plain text holds, longer than any lookahead ");
    struct Case {
        const char *name;
        QString plain;
        QString rich;
        // One character per plain-text position. Spaces and line breaks appear as '.' throughout,
        // e.g. "bold red" gives "++++.+++".
        QString expected;
    } cases[] = {
        {"identical", "bold red", "bold red", "++++.+++"},
        {"blank lines added", "one\r\rtwo", "one\ntwo", "+++..+++"},
        {"blank lines removed", "one\rtwo", "one\n\n\ntwo", "+++.+++"},
        {"bullets", QString::fromUtf8("\xe2\x80\xa2 first\r\xe2\x80\xa2 second"), "first\nsecond",
         "..+++++...++++++"},
        {"numbers", "1. alpha\r2. beta", "alphabeta", "...+++++....++++"},
        {"non-breaking spaces",
         QString::fromUtf8("a\xc2\xa0"
                           "b c"),
         QString::fromUtf8("a b\xc2\xa0"
                           "c"),
         "+.+.+"},
        {"tabs", "x\ty\tz", "x y z", "+.+.+"},
        {"soft hyphen in the rich text", "hyphen",
         QString::fromUtf8("hy\xc2\xad"
                           "phen"),
         "++++++"},
        {"case changed by the page", "HEADING one", "Heading one", "+++++++.+++"},
        {"trailing text in the plain text", "hello world extra", "hello world",
         "+++++.+++++......"},
        {"trailing text in the rich text", "hello", "hello world", "+++++"},
        {"a different character", "grey cat", "gray cat", "++.+.+++"},
        {"a character more", "colour red", "color red", "++++.+.+++"},
        {"a long insertion", "start" + longJunk + "the real text continues here",
         "start the real text continues here",
         "+++++" + QString(longJunk.size(), '.') + "+++.++++.++++.+++++++++.++++"},
        {"empty plain text", "", "abc", ""},
        {"empty rich text", "abc", "", "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A nonnegative entry is the index of the rich character matched to that plain character.
        // A negative entry means no match.
        const QList<qsizetype> match = richtext::align(c.plain, c.rich);
        // Exactly one entry per plain character, even when the rich text is empty or shorter.
        ASSERT_EQ(match.size(), c.plain.size());
        QString got;
        // Starting at -1 lets the first match be at index 0.
        qsizetype last = -1;
        for (qsizetype i = 0; i < match.size(); ++i) {
            got += match[i] >= 0 ? '+' : '.';
            if (match[i] < 0)
                continue;
            // Matches must rise strictly: no rich character is used twice and order is kept.
            EXPECT_GT(match[i], last) << "out of order at " << i;
            last = match[i];
            // Matched characters must agree after case folding, as in "HEADING" against "Heading".
            EXPECT_EQ(c.plain[i].toCaseFolded(), c.rich[match[i]].toCaseFolded());
        }
        // Which spaces of the long case match is not pinned down, so only its non-space characters
        // are checked.
        if (c.name == std::string("a long insertion")) {
            // Only the junk may stay unmatched; spaces never match.
            for (qsizetype i = 0; i < got.size(); ++i)
                if (!c.plain[i].isSpace() && (i < 5 || i >= 5 + longJunk.size())) {
                    EXPECT_EQ(got[i], '+') << i;
                }
        } else {
            // Every other case must reproduce its pattern exactly, including trailing '.' for text
            // the rich side lacks.
            EXPECT_EQ(got, c.expected);
        }
    }
}

// The plain text adds blank lines and bullets and spells "color" where the HTML has "colour". Runs
// must still land on the right words.
TEST(RichTextStyles, RunsFollowTheirCharactersAcrossDifferences)
{
    // The browser writes blank lines and bullets the HTML does not have, and one word
    // differs: every styled word keeps its style.
    const QString html = QStringLiteral(
        "<h1 style=\"font-size:32px\">Title</h1><p>plain <b>bold</b> text</p>"
        "<ul><li>item <i>one</i></li><li>colour <span style=\"color:red\">red</span> too</li></ul>"
        "<h2>Next</h2><p>end</p>");
    // Blank lines are written as double CRs, list items start with a bullet and a space, and the
    // text ends with a CR.
    const QString plain =
        QString::fromUtf8("Title\r\rplain bold text\r\r\xe2\x80\xa2 item one\r\xe2\x80\xa2 "
                          "color red too\r\rNext\r\rend\r");
    // Styles come from aligning this plain text against the HTML, so each run's start is mapped
    // through the character matches.
    const QByteArray record = richtext::stylesFor(plain, html);
    expectSound(record, plain.size());
    // 32 px at 3/4 gives 24 points.
    expectLook(record, plain, "Title", {24, true, false, false, kBlack});
    expectLook(record, plain, "plain", {12, false, false, false, kBlack});
    expectLook(record, plain, "bold", {12, true, false, false, kBlack});
    expectLook(record, plain, " text", {12, false, false, false, kBlack});
    expectLook(record, plain, "one", {12, false, true, false, kBlack});
    expectLook(record, plain, "red", {12, false, false, false, kRed});
    // An h2 with no size gives 18 points, which is 24 px at 3/4.
    expectLook(record, plain, "Next", {18, true, false, false, kBlack});
    // The blank lines after the title and before the next heading are body lines, not
    // heading-sized ones; a bullet goes with its line.
    expectLook(record, plain, "\r\rplain", {12, false, false, false, kBlack});
    expectLook(record, plain, "\rplain", {12, false, false, false, kBlack});
    expectLook(record, plain, "\r\rNext", {12, false, false, false, kBlack});
    expectLook(record, plain, "\rNext", {12, false, false, false, kBlack});
    // The bullet, which has no counterpart in the HTML, must take the style of its line's text,
    // not the heading's or a leftover one.
    expectLook(record, plain, QString::fromUtf8("\xe2\x80\xa2 item"),
               {12, false, false, false, kBlack});
}

// When the HTML shows no text matching the plain text, because it is another text, empty, hidden
// or script-only, stylesFor gives an empty record.
TEST(RichTextStyles, NoStylesWhenTheRichTextIsNotThisText)
{
    struct Case {
        const char *name;
        QString plain;
        QString html;
    } cases[] = {
        {"another text", "something else entirely", "<b>caf\u00e9 and bold</b>"},
        {"no text in the rich text", "abc",
         "<html><head><title>abc</title></head><body></body></html>"},
        {"script and style only", "abc", "<script>abc</script><style>p{}</style>"},
        {"empty plain text", "", "<b>abc</b>"},
        {"hidden text", "abc", "<span style=\"display:none\">abc</span>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty record is the signal that the copy prints plain.
        EXPECT_TRUE(richtext::stylesFor(c.plain, c.html).isEmpty());
    }
}

// Broken markup, references, sizes and colours must give either a well-formed record or none,
// never a malformed one.
TEST(RichTextStyles, MalformedRichTextGivesSoundRunsOrNone)
{
    const char *bad[] = {
        "<b><i><table><tr><td>x",
        "<<<>>>&#xFFFFFFFF;&#0;&#xD800;&bogus;&",
        "<p style=\"font-size:99999999pt; color: rgb(\">x</p>",
        "<span style='font-family:\"unterminated'>x",
        "</b></i></p>x<b",
        "<!-- never closed x",
        "<style>@media print { p { color: red } </style>x",
        "<font size=\"999999999999\" color=\"#zzz\">x</font>",
        "<font size=\"+2147483647\">x</font><font size=\"-2147483648\">x</font>",
        "<p style=\"color: hsl(1e308, 1e308%, -5%)\">x</p>",
    };
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        // The plain text is just "x", which each snippet contains.
        const QByteArray record = richtext::stylesFor(QStringLiteral("x"), QString::fromUtf8(b));
        expectSound(record, 1);
    }
    // Deep nesting and many spans stay sound.
    QString deep = QString("<b>").repeated(200000) + "x" + QString("</i>").repeated(200000);
    expectSound(richtext::stylesFor("x", deep), 1);
}

// Every run start must fall on a character boundary: never on the second UTF-16 unit of a pair.
TEST(RichTextStyles, ARunNeverStartsInsideACharacterOutsideTheBasicPlane)
{
    // Both halves of each emoji, and both sides of each half, in elements of their own.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const QString plain = QStringLiteral("a ") + emoji + QStringLiteral(" b ") + emoji;
    // The two halves sit in different elements, so a boundary between styles falls between a
    // pair's units in the HTML.
    const QString html = QStringLiteral("<p>a <b>") + emoji[0] + QStringLiteral("</b>") + emoji[1] +
                         QStringLiteral(" b <i>") + emoji[0] + QStringLiteral("</i><u>") +
                         emoji[1] + QStringLiteral("</u>");
    const QByteArray record = richtext::stylesFor(plain, html);
    expectSound(record, plain.size());
    ASSERT_FALSE(record.isEmpty());
    for (const styl::Run &r : styl::decode(record, plain.size()))
        EXPECT_FALSE(plain[r.start].isLowSurrogate()) << "a run starts at " << r.start;
    // The first pair as a whole takes the bold of its first half.
    expectLook(record, plain, emoji, {12, true, false, false, kBlack});
}

// 80000 characters alternating italic and bold words need far more runs than a record can hold.
// The record must keep exactly kMaxRuns runs, the earliest ones.
TEST(RichTextStyles, MoreThanTheRecordHoldsKeepsTheFirstRunsAndTheTextWhole)
{
    QString html, plain;
    for (int i = 0; i < 40000; ++i) {
        html += i % 2 ? QStringLiteral("<b>w</b> ") : QStringLiteral("<i>w</i> ");
        plain += QStringLiteral("w ");
    }
    const QByteArray record = richtext::stylesFor(plain, html);
    expectSound(record, plain.size());
    // expectSound has already checked that every kept start lies inside the text, so the cut
    // leaves the text whole and only drops later runs.
    EXPECT_EQ(styl::decode(record, plain.size()).size(), styl::kMaxRuns);
}

// rtfDefaultFamily reads the \deff font from the font table and gives a CSS family list: the
// quoted name plus a generic from its kind. It gives an empty string when there is no usable
// default.
TEST(RichTextStyles, RtfNamesTheDocumentsOwnFamily)
{
    QFile real(QStringLiteral(TAPSEL_TEST_DATA "/libreoffice-writer-7.4.rtf"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    struct Case {
        const char *name;
        QByteArray rtf;
        // As the cases show, \froman gives serif, \fswiss gives sans-serif and \fmodern gives
        // monospace. \fnil adds no generic, and \falt and \fcharset do not enter the name.
        QString expected;
    } cases[] = {
        {"Writer's own", real.readAll(), "\"Liberation Serif\", serif"},
        {"alternative name and charset left out",
         R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman Times;}{\f1\fswiss\fcharset0 Liberation Sans{\*\falt Arial};}}})",
         "\"Liberation Sans\", sans-serif"},
        {"f10, not f1", R"({\rtf1\deff10{\fonttbl{\f1\fmodern One;}{\f10\fmodern Ten;}}})",
         "\"Ten\", monospace"},
        {"escaped character, no kind", R"({\rtf1\deff0{\fonttbl{\f0\fnil Caf\'e9 Sans;}}})",
         QString::fromUtf8("\"Caf\xc3\xa9 Sans\"")},
        {"no default font", R"({\rtf1\ansi{\fonttbl{\f0\froman Times;}}})", ""},
        {"no font table", R"({\rtf1\deff0 text})", ""},
        {"default font not in the table", R"({\rtf1\deff3{\fonttbl{\f0\froman Times;}}})", ""},
        {"cut short", R"({\rtf1\deff0{\fonttbl{\f0\froman Unfinis)", "\"Unfinis\", serif"},
        {"empty", "", ""},
        {"a name longer than any font's",
         R"({\rtf1\deff0{\fonttbl{\f0\froman )" + QByteArray(2000, 'x') +
             QByteArray(R"(\'e9)").repeated(1000) + ";}}}",
         "\"" + QString(256, 'x') + "\", serif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's 2000 x's and 1000 escaped characters come back as only 256 x's, so a
        // name is cut to 256 characters.
        EXPECT_EQ(richtext::rtfDefaultFamily(c.rtf), c.expected);
    }
}

TEST(RichTextStyles, WritersBodyTakesTheFamilyItsRtfNames)
{
    const QString text = asClipboardText(readData("libreoffice-writer-7.4.txt"));
    const QString html = readData("libreoffice-writer-7.4.html");
    // Only the word-processor fixture's HTML is recognised as coming from that program. The
    // browser fixture's is not.
    EXPECT_TRUE(richtext::fromLibreOffice(html));
    EXPECT_FALSE(richtext::fromLibreOffice(readData("chromium-156.html")));
    // Which names are printed depends on whether both families are installed. Without them the
    // expectations fall back to Times and Helvetica.
    const bool installed = QFontDatabase::families().contains("Liberation Serif") &&
                           QFontDatabase::families().contains("Liberation Sans");
    // The third argument is a CSS family list in the form rtfDefaultFamily returns. It is applied
    // to text the HTML gives no family of its own.
    const QByteArray record = richtext::stylesFor(text, html, "\"Liberation Serif\", serif");
    auto family = [&](const char *word) {
        const auto r = runAt(record, text, word);
        return r ? styl::familyName(r->family) : QString();
    };
    EXPECT_EQ(family("ferry"), installed ? "Liberation Serif" : "Times");
    EXPECT_EQ(family("nine sharp"), installed ? "Liberation Serif" : "Times");
    EXPECT_EQ(family("Departure"), installed ? "Liberation Serif" : "Times");
    // The heading keeps the family its own HTML rule names, not the body family from the RTF.
    EXPECT_EQ(family("Harbour"), installed ? "Liberation Sans" : "Helvetica"); // its own rule
    // Without the RTF the body is in the document's own family, as before.
    const auto plain = runAt(richtext::stylesFor(text, html), text, "ferry");
    ASSERT_TRUE(plain.has_value());
    // Without the RTF's family, body text keeps family number 0.
    EXPECT_EQ(plain->family, 0);
}

// A copy whose HTML tells another text than the plain one takes its styles from the next rich
// text on offer: RTF, then Qt's rich text.
TEST(RichTextStyles, ACopyTakesItsStylesFromTheFirstRichTextThatAligns)
{
    // One plain text is tried against several offers of rich text. Only "nine sharp" changes its
    // look between cases, so the expected look shows which offer was used.
    const QString plain = QStringLiteral("The ferry leaves at nine sharp");
    // Aligns with nothing in the plain text, so any offer after it has to be used.
    const QByteArray other = "<p>A picture</p>";
    // \fs counts half-points, so \fs24 is 12 points. \cf1 picks the colour table's first entry,
    // red, for the bold "nine sharp".
    const QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}})"
                           R"({\colortbl;\red255\green0\blue0;}\f0\fs24 The ferry leaves at )"
                           R"({\b\cf1 nine sharp}})";
    const QByteArray italicHtml = "The ferry leaves at <i>nine sharp</i>";
    const Look body{12, false, false, false, kBlack};
    const Look boldRed{12, true, false, false, kRed};
    const Look italic{12, false, true, false, kBlack};
    struct Case {
        const char *name;
        platform::ClipboardContents rich;
        // nullopt means every offer failed to align, and the record must be empty.
        std::optional<Look> nine; // nothing: no runs, the copy prints plain
    } cases[] = {
        {"HTML that aligns", {{"text/html", italicHtml}, {"text/rtf", rtf}}, italic},
        {"HTML that misaligns, RTF", {{"text/html", other}, {"text/rtf", rtf}}, boldRed},
        {"RTF alone", {{"text/rtf", rtf}}, boldRed},
        {"HTML that misaligns, Qt's rich text",
         {{"text/html", other}, {"application/x-qt-richtext", italicHtml}},
         italic},
        {"HTML and RTF that both misalign",
         {{"text/html", other}, {"text/rtf", R"({\rtf1 {\b Another text}})"}},
         std::nullopt},
        {"HTML that misaligns alone", {{"text/html", other}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // CopiedText bundles the plain text with the offered formats. The order shown in the cases
        // is HTML, then RTF, then Qt's rich text, stopping at the first that aligns.
        const QByteArray record = richtext::stylesFor(platform::CopiedText{plain, c.rich});
        expectSound(record, plain.size());
        // With no usable offer only emptiness is checked, since there are no runs to probe.
        if (!c.nine) {
            EXPECT_TRUE(record.isEmpty());
            continue;
        }
        // "ferry" stays body text in every source, a check that alignment placed the runs
        // correctly.
        expectLook(record, plain, "ferry", body);
        expectLook(record, plain, "nine sharp", *c.nine);
    }
}

// Writer's RTF alone, as when its HTML could not be read: the looks its HTML gives.
TEST(RichTextStyles, WritersRtfGivesTheLooksOfItsHtml)
{
    const QString text = asClipboardText(readData("libreoffice-writer-7.4.txt"));
    QFile file(QStringLiteral(TAPSEL_TEST_DATA "/libreoffice-writer-7.4.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the RTF is offered, so every look below comes from parsing it.
    const QByteArray record =
        richtext::stylesFor(platform::CopiedText{text, {{"text/rtf", file.readAll()}}});
    expectSound(record, text.size());
    const Look body{12, false, false, false, kBlack};
    // The same words and looks the HTML gives in the first test, e.g. the 24-point bold heading
    // and the 18-point notice.
    expectLook(record, text, "Harbour", {24, true, false, false, kBlack});
    expectLook(record, text, "ferry", body);
    expectLook(record, text, "nine sharp", {12, true, false, false, kRed});
    expectLook(record, text, "umbrella", {12, false, true, false, kBlack});
    expectLook(record, text, "timetable", {12, false, false, true, qRgb(0, 0, 0x80)});
    expectLook(record, text, "queue", {12, false, false, true, kBlack});
    expectLook(record, text, "large notice", {18, false, false, false, kBlack});
    expectLook(record, text, "ten", {12, false, true, false, kBlack});
    expectLook(record, text, "Mind the gap", {14, false, true, false, qRgb(0, 0, 0xff)});
    expectLook(record, text, "nd deck", {10, false, false, false, kBlack});
    expectLook(record, text, "faint words", {12, false, false, false, qRgb(0x80, 0x80, 0x80)});
    expectLook(record, text, "end of the news", body);
}

// What of an RTF document is its text: the rest (tables of fonts and colours, field codes,
// hidden text, pictures, destinations marked as ignorable) is not.
TEST(RichTextStyles, RtfTextIsWhatTheDocumentShows)
{
    // parseRtf must return only what the document shows. Tables, field instructions, hidden text,
    // pictures and ignorable destinations contribute no characters.
    const struct {
        const char *name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"tables and a style sheet",
         R"({\rtf1{\fonttbl{\f0 Times;}}{\colortbl;\red1\green2\blue3;})"
         R"({\stylesheet{\s0 Normal;}}one\par two})",
         "one\ntwo"},
        {"Unicode and its stand-in", R"({\rtf1\uc1 caf\u233\'e9 \uc2\u8364\'80\'80 x})",
         QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac x")},
        {"code page", R"({\rtf1\ansi\ansicpg1252 \'93quoted\'94})",
         QString::fromUtf8("\xe2\x80\x9cquoted\xe2\x80\x9d")},
        {"a field shows its result",
         R"({\rtf1 see {\field{\*\fldinst HYPERLINK "x"}{\fldrslt the link}}})", "see the link"},
        {"hidden text and ignorable destinations",
         R"({\rtf1 a{\v secret}b{\*\bkmkstart mark}c{\pict 0102}d})", "abcd"},
        {"raw bytes", QByteArray(R"({\rtf1 a\bin3 )") + QByteArray("{}\\", 3) + "b}", "ab"},
        {"escaped braces, tab and dash", R"({\rtf1 \{x\}\tab y\emdash z})",
         QString::fromUtf8("{x}\ty\xe2\x80\x94z")},
        {"unbalanced", R"(}}{\rtf1 {{{text)", "text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // StyledText holds the text, a style index for each character and the table of styles.
        const richtext::StyledText read = richtext::parseRtf(c.rtf);
        EXPECT_EQ(read.text, c.text);
        // Each character needs exactly one style index.
        ASSERT_EQ(read.styleOf.size(), read.text.size());
        for (qint32 s : read.styleOf)
            ASSERT_TRUE(s >= 0 && s < read.styles.size());
    }
    // Groups nested deeper than any document's: the reader neither fails nor loses the text.
    const QByteArray deep =
        "{\\rtf1 " + QByteArray(100000, '{') + "\\b deep" + QByteArray(100000, '}') + " plain}";
    const richtext::StyledText read = richtext::parseRtf(deep);
    // Neither the nested word nor the text after all the closing braces may be lost.
    EXPECT_EQ(read.text, "deep plain");
}
