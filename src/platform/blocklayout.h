// The layout of a text's paragraphs that the rich text copied with it gives and its plain text
// lacks: list markers and indents, the space above blocks, raised and lowered characters. It
// is layout of the printed document, never characters: the text stays the plain text.
#pragma once

#include <QList>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace platform {

struct ParagraphLayout {
    qint32 paragraph = 0; // its index among the text's paragraphs
    qreal spaceAbove = 0; // points
    qreal indent = 0;     // points from the column's left edge to the text
    QString marker;       // drawn before the paragraph's first line; empty for none
    bool operator==(const ParagraphLayout &) const = default;
};

struct ShiftedRange {
    qint32 start = 0; // characters of the text
    qint32 length = 0;
    bool raised = true; // else lowered
    bool operator==(const ShiftedRange &) const = default;
};

struct BlockLayout {
    QList<ParagraphLayout> paragraphs; // ascending, one entry a paragraph
    QList<ShiftedRange> shifted;       // ascending, apart
    bool isEmpty() const { return paragraphs.isEmpty() && shifted.isEmpty(); }
    bool operator==(const BlockLayout &) const = default;
};

// The block property that holds a paragraph's list marker, for the printer to draw. A laid out
// paragraph's top and left margins are in points.
inline constexpr int kListMarkerProperty = QTextFormat::UserProperty + 1;

// Gives document's paragraphs and characters the layout, as far as the document reaches;
// every other paragraph gets the plain block format back. Nothing is done for an empty layout
// on a document that never had one.
void applyBlockLayout(QTextDocument &document, const BlockLayout &layout, bool hadLayout);

} // namespace platform
