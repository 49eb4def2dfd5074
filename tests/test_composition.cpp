// The stamp, the merge of style records, and the styled field's runs.
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "printing/composition.h"
#include "support/fixture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

using StyleRun = platform::styl::Run;
namespace styl = platform::styl;

namespace {

// Builds one style run with line height 16 and ascent 12 fixed and the other five fields from the
// arguments. The defaults give family 3, plain face, size 12 and red 0.
StyleRun run(qint32 start, qint16 family = 3, quint8 face = 0, qint16 size = 12, quint16 red = 0)
{
    StyleRun r;
    r.start = start;
    r.lineHeight = 16;
    r.ascent = 12;
    r.family = family;
    r.face = face;
    r.size = size;
    r.red = red;
    return r;
}

// Reads a record's leading two bytes as a big-endian signed count, the number of runs the record
// claims. A first byte of 0x80 or above therefore makes the count negative.
qint16 countOf(const QByteArray &record) { return qFromBigEndian<qint16>(record.constData()); }

} // namespace

using Composition = PlatformTest;

// Checks that the stamp is two carriage returns, then date and time joined by two spaces, a
// carriage return, and the separator line last. Because the separator comes last, the stamp has no
// trailing carriage return.
TEST_F(Composition, StampIsDateTwoSpacesTimeAndSeparatorLast)
{
    const QDateTime moment(QDate(2026, 12, 11), QTime(9, 5));
    const QString stamp = StampText(moment);
    EXPECT_EQ(stamp, "\r\r" + DateText(moment) + "  " + TimeText(moment) + "\r" + kSeparatorLine);
    EXPECT_EQ(kSeparatorLine.size(), 62);
    EXPECT_FALSE(stamp.endsWith('\r'));
}

// One merge row: a and b are the run lists of the selection and the block, and l1 is the
// selection's text length, the amount added to every start in b.
struct MergeCase {
    const char *name;
    QList<StyleRun> a;
    QList<StyleRun> b;
    qint32 l1;
};

// The expected record is built by hand from a's runs unchanged, followed by each of b's runs with
// l1 added to its start. The merge must match that encoding byte for byte.
TEST_F(Composition, MergeKeepsARunsAndShiftsBRunsByteForByte)
{
    // The last row shifts by 1 << 20 = 1048576, so b's run at 70000 lands at 1118576. That is far
    // past any 16-bit range, so the run's 32-bit start must hold it.
    const QList<MergeCase> cases = {
        {"abc then one-style block", {run(0)}, {run(0, 0, 0, 10)}, 3},
        {"zero bytes everywhere survive", {run(0, 0, 0, 0, 0)}, {run(0, 0, 0, 0, 0)}, 0},
        {"block of several runs keeps order",
         {run(0), run(5, 4, 1)},
         {run(0, 0), run(2, 20, 2), run(7, 22, 4, 9, 0xFFFF)},
         11},
        {"large offsets", {run(0)}, {run(0), run(70000)}, 1 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray a = styl::encode(c.a);
        const QByteArray b = styl::encode(c.b);
        const QByteArray merged = MergeStyleRecords(a, b, c.l1);
        QList<StyleRun> expected = c.a;
        for (StyleRun r : c.b) {
            r.start += c.l1;
            expected.append(r);
        }
        // The merge keeps a single two-byte count for both records, hence minus 2: with one run
        // each, 22 + 22 - 2 = 42.
        EXPECT_EQ(merged.size(), a.size() + b.size() - 2);
        EXPECT_EQ(merged, styl::encode(expected));
    }
}

// With one run, a record is 22 bytes: the two-byte count plus one 20-byte run. Two runs then take
// 2 + 2 * 20 = 42 bytes, and b's run moves from 0 to 3, the selection's length.
TEST_F(Composition, MergeOfAbcWithOneRunBlockGives42Bytes)
{
    const QByteArray a = styl::encode({run(0)});
    const QByteArray b = styl::encode({run(0, 0, 0, 10)});
    ASSERT_EQ(a.size(), 22);
    const QByteArray merged = MergeStyleRecords(a, b, 3);
    ASSERT_EQ(merged.size(), 42);
    EXPECT_EQ(countOf(merged), 2);
    // A text length of 100 lies past every start, so decoding drops nothing here.
    const QList<StyleRun> runs = styl::decode(merged, 100);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[1].start, 3);
}

// When a already holds kMaxRuns runs, the count stays at kMaxRuns instead of growing. The room for
// b comes from a's last two runs, which are dropped; b's two shifted runs take the last two slots,
// and a's earlier runs are unchanged.
TEST_F(Composition, MergeNeverWrapsTheRunCountAndTheBlockKeepsItsRuns)
{
    // The starts 0 to kMaxRuns - 1 are distinct and ascending, so decode keeps every one of them.
    QList<StyleRun> many;
    for (int i = 0; i < styl::kMaxRuns; ++i)
        many.append(run(i, 3, styl::Bold, 12, 0xFFFF)); // e.g. white-on-dark text, bold
    const QList<StyleRun> block = {run(0, 0, 0, 10), run(1, 0, styl::Italic, 10)};
    const QByteArray merged =
        MergeStyleRecords(styl::encode(many), styl::encode(block), styl::kMaxRuns);
    EXPECT_EQ(countOf(merged), styl::kMaxRuns);
    // The size follows from the count: 2 bytes for the count plus kRunSize for each of kMaxRuns
    // runs, with nothing left over from the dropped runs.
    EXPECT_EQ(merged.size(), 2 + styl::kRunSize * styl::kMaxRuns);
    // The text length 2 * kMaxRuns lies past the highest start, kMaxRuns + 1, so decode drops none
    // of the merged runs.
    const QList<StyleRun> runs = styl::decode(merged, 2 * styl::kMaxRuns);
    ASSERT_EQ(runs.size(), styl::kMaxRuns);
    // The stamp's runs are its own, at the end of the selection; the selection keeps the rest.
    StyleRun first = block[0], second = block[1];
    // Shifted by l1, which is kMaxRuns here: starts 0 and 1 become kMaxRuns and kMaxRuns + 1.
    first.start += styl::kMaxRuns;
    second.start += styl::kMaxRuns;
    EXPECT_EQ(runs[styl::kMaxRuns - 2], first);
    EXPECT_EQ(runs[styl::kMaxRuns - 1], second);
    EXPECT_EQ(runs[styl::kMaxRuns - 3], many[styl::kMaxRuns - 3]);
}

// A record whose count promises more runs than its bytes hold keeps only its whole runs, and a
// negative count gives none. Here a keeps its first run and b gives nothing, so the result is a
// one-run record.
TEST_F(Composition, MergeCutsUnsoundRecordsToWholeRuns)
{
    // Chopping 5 bytes leaves 15 of the second run's 20, less than a whole run.
    QByteArray a = styl::encode({run(0), run(2)});
    a.chop(5); // the count says 2, one run is whole
    QByteArray b = styl::encode({run(0)});
    // Setting the high byte of the big-endian count to 0xFF sets its sign bit.
    b[0] = char(0xFF); // negative count
    const QByteArray merged = MergeStyleRecords(a, b, 4);
    EXPECT_EQ(merged, styl::encode({run(0)}));
}

// The check is a floor of three yields: two for b's two shifted runs and at least one more for the
// pieces.
TEST_F(Composition, MergeYieldsOncePerShiftedRunAndPerPiece)
{
    const QByteArray a = styl::encode({run(0)});
    const QByteArray b = styl::encode({run(0), run(1)});
    // The yield counter is shared fixture state, so it is zeroed to count only this merge.
    fx().framework.yields = 0;
    MergeStyleRecords(a, b, 5);
    EXPECT_GE(fx().framework.yields, 2 + 1);
}

// A record with no count or a negative one gives no runs, and a count beyond the bytes gives only
// the runs present. A run is also dropped when its start is negative, past the text length, or
// smaller than the start of the run before it.
TEST_F(Composition, DecodeKeepsOnlyWhatIsSound)
{
    struct Case {
        const char *name;
        QByteArray record;
        qsizetype textLength;
        QList<qint32> starts;
    };
    const QByteArray two = styl::encode({run(0), run(3)});
    QByteArray negative = two;
    // 0x80 in the high byte of the big-endian count makes the count negative.
    negative[0] = char(0x80);
    QByteArray tooMany = two;
    // The count's low byte becomes 9 while only two runs follow; its high byte is already 0 for a
    // count of 2.
    tooMany[1] = char(9);
    // In the past-the-text row, the run at 3 lies beyond a two-character text, so only the run at
    // 0 survives. In the out-of-order row, the run at 2 follows one at 4 and is dropped, while the
    // run at 5 is kept.
    const QList<Case> cases = {
        {"empty", {}, 5, {}},
        {"one byte", QByteArray(1, '\1'), 5, {}},
        {"negative count", negative, 5, {}},
        {"count larger than the record", tooMany, 5, {0, 3}},
        {"offset past the text", two, 2, {0}},
        {"out of order", styl::encode({run(0), run(4), run(2), run(5)}), 9, {0, 4, 5}},
        {"negative offset", styl::encode({run(-4), run(1)}), 9, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint32> starts;
        for (const StyleRun &r : styl::decode(c.record, c.textLength))
            starts.append(r.start);
        EXPECT_EQ(starts, c.starts);
    }
}

// Setting text with a record and reading styl() back gives the same runs with every field intact,
// and the document shows them as formats. MergeStyleRuns then appends the second field's text and
// runs to the first and leaves the second unchanged.
TEST_F(Composition, FieldRoundTripsRunsAndMergesIntoTheFirstField)
{
    platform::StyledTextField first(QFont("System", 12), nullptr);
    platform::StyledTextField second(QFont("system", 10), nullptr);
    StyleRun bold = run(0, 22, styl::Bold | styl::Italic, 14, 0xFF00);
    StyleRun plain = run(6, 20, 0, 9);
    first.setTextAndStyl(QStringLiteral("Hello\rworld"), styl::encode({bold, plain}));
    EXPECT_EQ(first.text(), "Hello\rworld");
    QList<StyleRun> runs = styl::decode(first.styl(), 11);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].family, 22);
    EXPECT_EQ(runs[0].face, styl::Bold | styl::Italic);
    EXPECT_EQ(runs[0].size, 14);
    EXPECT_EQ(runs[0].red, 0xFF00); // every byte as given
    // charFormat gives the format of the character before the cursor, so position 1 reads the H,
    // which lies inside the first run.
    QTextCursor at(first.document());
    at.setPosition(1);
    EXPECT_TRUE(at.charFormat().font().bold());
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(at.charFormat().fontPointSize(), 14);
    // The run's 16-bit red of 0xFF00 shows as 255 on QColor's 8-bit scale.
    EXPECT_EQ(at.charFormat().foreground().color().red(), 255);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList().value(0), "Courier");
    EXPECT_EQ(runs[1].start, 6);
    EXPECT_EQ(runs[1].family, 20);

    // setText gives the second field no explicit runs, so its record comes from its own font,
    // "system" at 10 points, and the merge carries that over.
    second.setText(QStringLiteral("\r\rstamp"));
    MergeStyleRuns(first, second);
    EXPECT_EQ(first.text(), "Hello\rworld\r\rstamp");
    runs = styl::decode(first.styl(), first.text().size());
    ASSERT_EQ(runs.size(), 3);
    // The block's run starts at 11, the length of "Hello\rworld", which is how far its runs are
    // shifted.
    EXPECT_EQ(runs[2].start, 11);
    EXPECT_EQ(runs[2].size, 10);
    // The fields were built with "System" and "system", so the family names are compared without
    // case.
    EXPECT_EQ(styl::familyName(runs[2].family).toLower(), "system");
    EXPECT_EQ(second.text(), "\r\rstamp");
}

namespace {

// Each paragraph's formats and each character's, as the page loop reads them.
QStringList formatsOf(const QTextDocument &doc)
{
    // Sums up a character format as point size, family list and number of set properties. The
    // property count makes any extra format property show, even when size and family agree.
    const auto of = [](const QTextCharFormat &f) {
        return QStringLiteral("%1 %2 %3")
            .arg(f.fontPointSize())
            .arg(f.fontFamilies().toStringList().join(','))
            .arg(f.properties().size());
    };
    QStringList out;
    // Writes one line per paragraph with its block-format property count and its own char format,
    // then one line per character.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out.append(QStringLiteral("paragraph %1: ").arg(b.blockFormat().properties().size()) +
                   of(b.charFormat()));
        QTextCursor at(b);
        // A block's length counts its closing separator, so the loop stops one short. The cursor
        // is placed after character i because charFormat reads the character before the cursor.
        for (int i = 0; i < b.length() - 1; ++i) {
            at.setPosition(b.position() + i + 1);
            out.append(QString(b.text().at(i)) + QChar(0x20) + of(at.charFormat()));
        }
    }
    return out;
}

} // namespace

// Merging two fields must give what a fresh field gets when filled with the joined text and
// MergeStyleRecords' record: the same text, record and per-character formats. The rows include an
// empty block and a CR and LF split across the two fields.
TEST_F(Composition, MergedFieldIsWhatANewFillOfTheMergedTextGives)
{
    struct Case {
        const char *name;
        QString selection;
        QList<StyleRun> runs;
        QString block;
    };
    const QList<Case> cases{
        {"styled selection, then the stamp",
         "Hello\rworld",
         {run(0, 22, 0, 14), run(6, 20, 0, 9)},
         "\r\rstamp"},
        {"an empty block", "Hello\rworld", {run(0, 22, 0, 14), run(6, 20, 0, 9)}, ""},
        {"runs from the middle on", "plain then large", {run(6, 21, 0, 30)}, "\r\rstamp"},
        {"a line break split between the two", "line\r", {run(0, 22, 0, 18)}, "\nnext"},
        {"a non-breaking space", QString::fromUtf8("a\u00a0b c"), {run(0, 21, 0, 16)}, "\rend"},
        {"empty paragraphs at both ends", "\r\rmiddle\r", {run(0, 22, 0, 40), run(3, 20)}, "\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::StyledTextField first(QFont("System", 12), nullptr);
        platform::StyledTextField second(QFont("system", 10), nullptr);
        first.setTextAndStyl(c.selection, styl::encode(c.runs));
        second.setText(c.block);
        // Text and record are taken before MergeStyleRuns changes the first field. Taken after,
        // first.text() would already include the block, and the shift would be wrong.
        const QString text = first.text() + second.text();
        const QByteArray record =
            MergeStyleRecords(first.styl(), second.styl(), qint32(first.text().size()));
        MergeStyleRuns(first, second);

        // The fresh field is built with the same font as the merge target.
        platform::StyledTextField fresh(QFont("System", 12), nullptr);
        fresh.setTextAndStyl(text, record);
        EXPECT_EQ(first.text(), fresh.text());
        EXPECT_EQ(first.styl(), fresh.styl());
        EXPECT_EQ(formatsOf(*first.document()), formatsOf(*fresh.document()));
    }
}

// Even with empty text, the second field's record holds one run; merging it must still add no
// characters.
TEST_F(Composition, EmptyBlockAddsNothingToTheText)
{
    platform::StyledTextField first(QFont("System", 12), nullptr);
    platform::StyledTextField second(QFont("system", 10), nullptr);
    first.setText(QStringLiteral("abc"));
    second.setText(QString());
    EXPECT_EQ(countOf(second.styl()), 1);
    MergeStyleRuns(first, second);
    EXPECT_EQ(first.text(), "abc");
}
