#include "platform/tabcolumns.h"

#include <algorithm>

namespace platform {

namespace {

bool endsLine(QChar c)
{
    return c == QChar('\r') || c == QChar('\n') || c == QChar(QChar::ParagraphSeparator);
}

} // namespace

QList<TabColumns> tabColumns(QStringView text, qreal emptyColumn,
                             const std::function<qreal(qsizetype from, qsizetype to)> &room)
{
    QList<TabColumns> groups;
    // The current group's columns: the widest room a cell needs, or none (< 0).
    QList<qreal> widths;
    qsizetype first = 0, lines = 0;
    const auto close = [&] {
        const bool needed =
            std::any_of(widths.cbegin(), widths.cend(), [](qreal w) { return w >= 0; });
        if (lines >= 2 && needed) {
            TabColumns group{first, lines, {}};
            qreal x = 0;
            for (const qreal w : widths) {
                // Every stop lies past the one before it: a tab goes to the first stop past
                // its text.
                x += w >= 0 ? qMax<qreal>(w, 1) : emptyColumn;
                group.stops.append(x);
            }
            groups.append(group);
        }
        widths.clear();
        lines = 0;
    };

    qsizetype line = 0;
    for (qsizetype start = 0; start <= text.size(); ++line) {
        qsizetype end = start, firstTab = -1;
        // The end of the line's last cell that holds anything.
        qsizetype contentEnd = start;
        for (; end < text.size() && !endsLine(text[end]); ++end) {
            if (text[end] == QChar('\t')) {
                if (firstTab < 0)
                    firstTab = end;
            } else {
                contentEnd = end + 1;
            }
        }
        if (firstTab < 0) {
            close();
        } else {
            if (lines++ == 0)
                first = line;
            qsizetype column = 0;
            for (qsizetype cell = start, tab = firstTab; tab >= 0 && tab < end; ++column) {
                if (column >= widths.size())
                    widths.append(-1);
                if (tab > cell && tab < contentEnd)
                    widths[column] = qMax(widths[column], room(cell, tab));
                cell = tab + 1;
                tab = cell;
                while (tab < end && text[tab] != QChar('\t'))
                    ++tab;
            }
        }
        start = end + 1;
    }
    close();
    return groups;
}

} // namespace platform
