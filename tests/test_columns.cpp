// Tab-separated lines print in columns: where the columns start, and the printed field's
// cells one above the other at the printer's resolution, for real programs' clipboards.
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "platform/tabcolumns.h"
#include "printing/composition.h"
#include "richtext/runs.h"
#include "support/fixture.h"
#include "support/rows.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using platform::TabColumns;

namespace {

// Every character 10 wide, and a gap of 5.
qreal tenEach(qsizetype from, qsizetype to) { return qreal(10 * (to - from) + 5); }

} // namespace

struct ColumnCase {
    const char *name;
    const char *text;
    QList<TabColumns> groups;
};

void PrintTo(const ColumnCase &c, std::ostream *os) { *os << c.name; }

class ColumnStops : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnStops, FromTheWidestCellOfEachColumn)
{
    const ColumnCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    qsizetype askedUpTo = 0;
    const QList<TabColumns> groups =
        platform::tabColumns(text, 80, [&](qsizetype from, qsizetype to) {
            // Each cell once, in the order of the text, and never the tab.
            EXPECT_GE(from, askedUpTo);
            EXPECT_LT(from, to);
            EXPECT_EQ(text.at(to), QChar('\t'));
            askedUpTo = to + 1;
            return tenEach(from, to);
        });
    ASSERT_EQ(groups.size(), c.groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].firstLine, c.groups[i].firstLine) << "group " << i;
        EXPECT_EQ(groups[i].lines, c.groups[i].lines) << "group " << i;
        EXPECT_EQ(groups[i].stops, c.groups[i].stops) << "group " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ColumnStops,
    testing::Values(ColumnCase{"a range of a sheet",
                               "Boat\tFare\tSeats\rWater taxi\t12.00\t8\rFerry\t4.50\t120",
                               {{0, 3, {105, 160}}}},
                    // The top left corner of a table is often empty; so are cells of a sum's row.
                    ColumnCase{"empty cells, leading ones too",
                               "\tQ1\tQ2\rSales\t10\t20\rTotal\t\t30",
                               {{0, 3, {55, 80}}}},
                    ColumnCase{"a cell that ends its line runs on into the empty ones after it",
                               "Harbour budget for the year\t\t\rItem\tCost\t",
                               {{0, 2, {45, 125}}}},
                    ColumnCase{"the last cell of a line needs no room however wide",
                               "a\tvery long last cell\rb\tc",
                               {{0, 2, {15}}}},
                    ColumnCase{"a lone tabbed line in prose keeps ordinary stops",
                               "Dear all,\rName:\tAnn\rThanks",
                               {}},
                    ColumnCase{"tabs that only indent keep ordinary stops",
                               "if (a) {\r\tfoo();\r\t\tbar();\r\tbaz();\r}",
                               {}},
                    ColumnCase{"a line without a tab ends a group, an empty one too",
                               "a\tb\rcc\td\rprose\reee\tf\rg\th\r\rhh\ti\rj\tk",
                               {{0, 2, {25}}, {3, 2, {35}}, {6, 2, {25}}}},
                    ColumnCase{"line feeds and paragraph separators end lines too",
                               "a\tb\ncc\td\u2029eee\tf",
                               {{0, 3, {35}}}},
                    ColumnCase{"no text", "", {}}),
    RowName());

// ---------------------------------------------------------------------------------------------
// The field, laid out as the printer lays it out

namespace {

QString readData(const QString &name)
{
    QFile f(QStringLiteral(TAPSEL_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return QString::fromUtf8(f.readAll());
}

// The field's document laid out at the PDF printer's resolution, in its column of 492 points.
std::unique_ptr<QTextDocument> printLayout(const QTextDocument &document, QImage &device)
{
    device = QImage(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(1200 / 0.0254));
    device.setDotsPerMeterY(qRound(1200 / 0.0254));
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setDocumentMargin(0);
    copy->documentLayout()->setPaintDevice(&device);
    copy->setTextWidth(492 * 1200 / 72.0);
    copy->documentLayout()->documentSize();
    return copy;
}

// For each line of cells, the x where each cell after the first starts and the room from the
// end of the text before it, at the printer's resolution.
struct Cell {
    int column;
    qreal x;
    qreal gap;   // from the end of the last cell with text before it
    qreal space; // a space in the font of the tab before it
};

QList<QList<Cell>> cellsOf(const QTextDocument &laidOut, const QImage &device)
{
    QList<QList<Cell>> rows;
    for (QTextBlock b = laidOut.begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (!t.contains(QChar('\t')))
            continue;
        const QTextLine line = b.layout()->lineAt(0);
        EXPECT_EQ(b.layout()->lineCount(), 1) << qPrintable(t);
        QList<Cell> row;
        qreal textEnd = -1;
        int column = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t.at(i) != QChar('\t'))
                continue;
            if (i > 0 && t.at(i - 1) != QChar('\t'))
                textEnd = line.cursorToX(int(i));
            ++column;
            if (i + 1 >= t.size() || t.at(i + 1) == QChar('\t'))
                continue;
            QTextCursor c(b);
            c.setPosition(b.position() + int(i) + 1);
            const QFontMetricsF m(c.charFormat().font().resolve(laidOut.defaultFont()), &device);
            const qreal x = line.cursorToX(int(i) + 1);
            row.append({column, x, textEnd < 0 ? x : x - textEnd, m.horizontalAdvance(' ')});
        }
        rows.append(row);
    }
    return rows;
}

void expectColumnsLineUp(const QTextDocument &document)
{
    QImage device;
    const auto laidOut = printLayout(document, device);
    const QList<QList<Cell>> rows = cellsOf(*laidOut, device);
    ASSERT_GE(rows.size(), 2);
    QHash<int, qreal> columnX;
    for (const QList<Cell> &row : rows) {
        for (const Cell &cell : row) {
            SCOPED_TRACE(cell.column);
            const auto known = columnX.find(cell.column);
            if (known == columnX.end())
                columnX.insert(cell.column, cell.x);
            else
                EXPECT_NEAR(cell.x, *known, 1); // a 1200th of an inch
            EXPECT_GE(cell.gap, 0.95 * cell.space) << "cells run together";
        }
    }
}

} // namespace

class Columns : public PlatformTest {};

TEST_F(Columns, RealProgramsTablesPrintTheirCellsOneAboveTheOther)
{
    for (const char *fixture :
         {"gnumeric-1.12.55", "gnumeric-1.12.55-budget", "chromium-156-table"}) {
        SCOPED_TRACE(fixture);
        QString text = readData(QString::fromLatin1(fixture) + ".txt");
        text.replace(QChar('\n'), QChar('\r'));
        const QByteArray record =
            richtext::stylesFor(text, readData(QString::fromLatin1(fixture) + ".html"));
        platform::StyledTextField field(QFont(QStringLiteral("DejaVu Sans"), 12), nullptr);
        field.setTextAndStyl(text, record);
        expectColumnsLineUp(*field.document());
        // The printed text and its runs are the copied ones.
        EXPECT_EQ(field.text(), text);
        EXPECT_EQ(field.styl(), record);
    }
}

TEST_F(Columns, OnlyTheTablesLinesTakeItsStopsWhateverIsAddedOrPutInPlace)
{
    platform::StyledTextField field(QFont(QStringLiteral("DejaVu Sans"), 12), nullptr);
    platform::StyledTextField block(QFont(QStringLiteral("DejaVu Sans"), 10), nullptr);
    const auto stopsOf = [&field] {
        QList<qsizetype> counts;
        for (QTextBlock b = field.document()->begin(); b.isValid(); b = b.next())
            counts.append(b.blockFormat().tabPositions().size());
        return counts;
    };
    const QString table = "Fares\rBoat\tFare\rWater taxi\t12.00";
    field.setText(table);
    field.setTextAndStyl(table, field.styl()); // as a print sets it: then the merge adds to it
    EXPECT_EQ(stopsOf(), (QList<qsizetype>{0, 1, 1}));
    // The stamp's lines follow the table's last line: theirs are ordinary.
    block.setText(StampText(QDateTime(QDate(2031, 3, 14), QTime(15, 9))));
    MergeStyleRuns(field, block);
    EXPECT_EQ(stopsOf(), (QList<qsizetype>{0, 1, 1, 0, 0, 0}));
    field.setText("Boat\tFare\rprose");
    EXPECT_EQ(stopsOf(), (QList<qsizetype>{0, 0}));
}
