#include "richtext/blocks.h"

#include "richtext/align.h"
#include "richtext/html.h"

namespace richtext {

namespace {

// What a blank line of the plain text already puts between two blocks, per point of its font.
constexpr float kBlankLinePerPoint = 1.15f;

bool endsParagraph(char16_t c) { return c == '\r' || c == '\n' || c == 0x2029; }

// Whether the paragraph's text already starts with the marker (Writer writes its own).
bool startsWithMarker(QStringView paragraph, const QString &marker)
{
    static const QString bullets = QStringLiteral("\u2022\u25e6\u25aa\u25a0\u25cf\u2013*-");
    const QStringView text = paragraph.trimmed();
    if (text.startsWith(marker))
        return true;
    return marker.size() == 1 && !text.isEmpty() && bullets.contains(text.front()) &&
           (text.size() == 1 || text[1].isSpace());
}

} // namespace

platform::BlockLayout blockLayoutFor(const QString &plainText, const QString &richText)
{
    if (plainText.isEmpty() || richText.isEmpty() || richText.size() > kMaxRichText)
        return {};
    const StyledText rich = parseHtml(richText);
    const std::optional<QList<qsizetype>> match = matchOf(plainText, rich.text);
    return match ? blockLayoutFor(plainText, rich, *match) : platform::BlockLayout();
}

platform::BlockLayout blockLayoutFor(const QString &plainText, const StyledText &rich,
                                     const QList<qsizetype> &match)
{
    const qsizetype n = plainText.size();

    platform::BlockLayout out;
    auto styleAt = [&](qsizetype k) -> const TextStyle & {
        return rich.styles[rich.styleOf[match[k]]];
    };
    auto block = rich.blocks.cbegin();
    qint32 paragraph = 0;
    qsizetype blankLines = 0; // empty lines just before this paragraph
    float lastPoints = 0;     // the font size of the last line with text
    bool seenText = false;
    for (qsizetype start = 0; start <= n;) {
        qsizetype end = start;
        while (end < n && !endsParagraph(plainText[end].unicode()))
            ++end;
        qsizetype first = -1, firstMatched = -1;
        for (qsizetype k = start; k < end && firstMatched < 0; ++k) {
            if (first < 0 && !ignorable(plainText[k].unicode()))
                first = k;
            if (match[k] >= 0)
                firstMatched = k;
        }
        if (first < 0) {
            ++blankLines;
        } else if (firstMatched >= 0) {
            platform::ParagraphLayout p;
            p.paragraph = paragraph;
            const TextStyle &style = styleAt(firstMatched);
            p.indent = style.listLevel * kListIndent;
            // The rich text's block that starts with this paragraph's first character.
            const qsizetype at = match[firstMatched];
            while (block != rich.blocks.cend() && block->at < at)
                ++block;
            // Characters of the plain text's own before it (a marker Writer writes) leave the
            // paragraph the block's.
            if (block != rich.blocks.cend() && block->at == at) {
                if (seenText) {
                    const float blank =
                        blankLines * kBlankLinePerPoint * qMin(lastPoints, style.points);
                    p.spaceAbove = qMax(0.0f, block->spaceAbove - blank);
                }
                if (!startsWithMarker(QStringView(plainText).sliced(start, end - start),
                                      block->marker)) {
                    p.marker = block->marker;
                    p.indent = qMax<qreal>(p.indent, kListIndent); // room for the marker
                }
            }
            if (p.spaceAbove > 0 || p.indent > 0 || !p.marker.isEmpty())
                out.paragraphs.append(p);
            seenText = true;
            lastPoints = style.points;
            for (qsizetype k = end - 1; k >= start; --k)
                if (match[k] >= 0) {
                    lastPoints = styleAt(k).points;
                    break;
                }
            blankLines = 0;
        } else {
            blankLines = 0;
        }
        start = end + 1;
        ++paragraph;
    }

    // Raised and lowered characters, with the characters between two of them.
    for (qsizetype k = 0; k < n; ++k) {
        if (match[k] < 0 || styleAt(k).shift == 0)
            continue;
        const bool raised = styleAt(k).shift > 0;
        if (!out.shifted.isEmpty()) {
            platform::ShiftedRange &last = out.shifted.back();
            const qsizetype lastEnd = last.start + last.length;
            bool between = last.raised == raised;
            for (qsizetype q = lastEnd; between && q < k; ++q)
                between = match[q] < 0 && !ignorable(plainText[q].unicode());
            if (between) {
                last.length = qint32(k + 1 - last.start);
                continue;
            }
        }
        out.shifted.append({qint32(k), 1, raised});
    }
    return out;
}

} // namespace richtext
