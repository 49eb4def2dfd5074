#include "platform/blocklayout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// Percent of the text's height: as far as browsers raise and lower sup and sub text.
constexpr qreal kRaisedBaseline = 33;
constexpr qreal kLoweredBaseline = -20;

bool hasLayout(const QTextBlockFormat &f)
{
    return f.hasProperty(kListMarkerProperty) || f.hasProperty(QTextFormat::BlockTopMargin) ||
           f.hasProperty(QTextFormat::BlockLeftMargin);
}

// The text's own leading white space already moves it right (Firefox indents list items
// with spaces): the indent makes up only the rest.
qreal leadingWidth(const QTextBlock &block, const QFont &font)
{
    const QString text = block.text();
    qsizetype n = 0;
    while (n < text.size() && (text[n] == u' ' || text[n] == u'\t' || text[n] == QChar(0xa0)))
        ++n;
    if (n == 0)
        return 0;
    const QTextCharFormat f =
        block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
    return QFontMetricsF(f.font().resolve(font)).horizontalAdvance(text.first(n));
}

} // namespace

void applyBlockLayout(QTextDocument &document, const BlockLayout &layout, bool hadLayout)
{
    if (layout.isEmpty() && !hadLayout)
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    auto next = layout.paragraphs.cbegin();
    qint32 index = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next(), ++index) {
        while (next != layout.paragraphs.cend() && next->paragraph < index)
            ++next;
        const bool laid = next != layout.paragraphs.cend() && next->paragraph == index;
        if (!laid && !hasLayout(b.blockFormat()))
            continue;
        const QTextBlockFormat had = b.blockFormat();
        QTextBlockFormat f = had;
        f.clearProperty(kListMarkerProperty);
        f.clearProperty(QTextFormat::BlockTopMargin);
        f.clearProperty(QTextFormat::BlockLeftMargin);
        if (laid) {
            if (next->spaceAbove > 0)
                f.setTopMargin(next->spaceAbove);
            if (const qreal left = next->indent - leadingWidth(b, document.defaultFont()); left > 0)
                f.setLeftMargin(left);
            if (!next->marker.isEmpty())
                f.setProperty(kListMarkerProperty, next->marker);
        }
        if (f != had) // a merge sets the same text again
            QTextCursor(b).setBlockFormat(f);
    }
    const int end = document.characterCount() - 1;
    for (const ShiftedRange &r : layout.shifted) {
        if (r.start < 0 || r.length <= 0 || r.start >= end)
            continue;
        cursor.setPosition(r.start);
        cursor.setPosition(qMin(end, r.start + r.length), QTextCursor::KeepAnchor);
        // A baseline moved, as browsers move it; Qt's own superscript alignment would shrink
        // the text that the record already made smaller a second time.
        QTextCharFormat f;
        f.setBaselineOffset(r.raised ? kRaisedBaseline : kLoweredBaseline);
        cursor.mergeCharFormat(f);
    }
    cursor.endEditBlock();
}

} // namespace platform
