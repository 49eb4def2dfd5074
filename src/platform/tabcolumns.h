// Columns of tab-separated lines: a spreadsheet's range or a web table is text with a tab
// between cells, and prints with its cells one above the other when the tab stops of its
// lines are where its columns start.
#pragma once

#include <QList>
#include <QStringView>

#include <functional>

namespace platform {

// Consecutive lines of tab-separated cells, and where each of their columns after the first
// starts (the tab stops of those lines).
struct TabColumns {
    qsizetype firstLine = 0;
    qsizetype lines = 0;
    QList<qreal> stops;
    bool operator==(const TabColumns &) const = default;
};

// The groups of text's lines (ended by CR, LF or a paragraph separator) that are two or more
// consecutive lines holding a tab; a lone line with a tab keeps ordinary stops. Each column is
// as wide as the widest room(from, to) of its cells: the width cell [from, to) needs before
// the next column, gap included. Cells after which the line holds nothing more need no room:
// they may run on, as a spreadsheet's cell runs into empty neighbours. A column that no cell
// needs is emptyColumn wide, the distance of the ordinary stops, so that tabs that only indent
// indent as they would without columns; groups with nothing but such columns are left out.
// room is asked in the order of the text, once a cell; the time taken is linear in the text.
QList<TabColumns> tabColumns(QStringView text, qreal emptyColumn,
                             const std::function<qreal(qsizetype from, qsizetype to)> &room);

} // namespace platform
