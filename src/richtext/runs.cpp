#include "richtext/runs.h"

#include "platform/styl.h"
#include "richtext/align.h"
#include "richtext/blocks.h"
#include "richtext/css.h"
#include "richtext/html.h"
#include "richtext/rtf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <cmath>

namespace richtext {

namespace styl = platform::styl;

namespace {

constexpr float kMaxPoints = 360; // a glyph a page of any usual size holds

struct RunMaker {
    QHash<qint16, std::pair<qreal, qreal>> metrics; // family -> height, ascent per point

    styl::Run make(const TextStyle &t)
    {
        styl::Run r;
        r.family = t.family;
        r.size = qint16(qBound<float>(1, std::round(t.points), kMaxPoints));
        r.face = quint8((t.weight >= 600 ? styl::Bold : 0) | (t.italic ? styl::Italic : 0) |
                        (t.underline ? styl::Underline : 0));
        const QColor c = printedColor(t.color);
        r.red = quint16(c.red() * 257);
        r.green = quint16(c.green() * 257);
        r.blue = quint16(c.blue() * 257);
        auto it = metrics.find(t.family);
        if (it == metrics.end()) {
            const QString name = styl::familyName(t.family);
            QFont f(styl::familyFallbacks(name).value(0, name));
            f.setPointSizeF(100);
            const QFontMetricsF m(f);
            it = metrics.insert(t.family, {m.height() / 100, m.ascent() / 100});
        }
        r.lineHeight = qint16(qRound(it->first * r.size));
        r.ascent = qint16(qRound(it->second * r.size));
        return r;
    }
};

} // namespace

QByteArray stylesFor(const QString &plainText, const QString &richText, const QString &ownFamily)
{
    if (plainText.isEmpty() || richText.isEmpty() || richText.size() > kMaxRichText)
        return {};
    const StyledText rich = parseHtml(richText, ownFamily);
    const std::optional<QList<qsizetype>> match = matchOf(plainText, rich.text);
    return match ? stylesFor(plainText, rich, *match) : QByteArray();
}

QByteArray stylesFor(const QString &plainText, const StyledText &rich,
                     const QList<qsizetype> &match)
{

    // Each plain character's style: its counterpart's; else the style around it.
    const qsizetype n = plainText.size();
    QList<qint32> style(n, -1);
    for (qsizetype k = 0; k < n; ++k)
        if (match[k] >= 0)
            style[k] = rich.styleOf[match[k]];
    // A line break goes with the smaller of the lines around it: a blank line before a
    // heading, or after one, is a body line. What follows the last break on the new line
    // goes with that line.
    auto smaller = [&rich](qint32 a, qint32 b) {
        if (a < 0)
            return b;
        if (b < 0)
            return a;
        return rich.styles[a].points < rich.styles[b].points ? a : b;
    };
    qsizetype k = 0, prevMatch = -1;
    while (k < n) {
        if (match[k] >= 0) {
            prevMatch = k++;
            continue;
        }
        qsizetype end = k;
        bool allSpace = true;
        qsizetype firstBreak = -1, lastBreak = -1;
        while (end < n && match[end] < 0) {
            const char16_t c = plainText[end].unicode();
            allSpace = allSpace && ignorable(c);
            if (isBreak(c)) {
                if (firstBreak < 0)
                    firstBreak = end;
                lastBreak = end;
            }
            ++end;
        }
        const qint32 after = end < n ? style[end] : -1;
        // Before the first matched character: the style of the rich text's own white space
        // in front of it (a leading blank line is not part of the heading that follows).
        qint32 before = prevMatch >= 0 ? style[prevMatch] : -1;
        if (before < 0 && firstBreak >= 0 && end < n) {
            before = 0;
            for (qsizetype q = match[end] - 1; q >= 0 && q >= match[end] - 64; --q)
                if (ignorable(rich.text[q].unicode())) {
                    before = rich.styleOf[q];
                    break;
                }
        }
        qint32 between = -1; // the style of the rich text's own white space here, if any
        if (allSpace && firstBreak < 0 && prevMatch >= 0 && after >= 0) {
            for (qsizetype q = match[prevMatch] + 1; q < match[end]; ++q)
                if (ignorable(rich.text[q].unicode())) {
                    between = rich.styleOf[q];
                    break;
                }
        }
        const qint32 breaks = smaller(before, after);
        for (qsizetype q = k; q < end; ++q) {
            qint32 s = before;
            if (between >= 0)
                s = between;
            // A separator of the program's own (a tab between cells) when smaller than the
            // text before it, or the rest of the line after the last break: the next text's.
            else if ((allSpace && firstBreak < 0 && after >= 0 && before >= 0 &&
                      rich.styles[after].points < rich.styles[before].points) ||
                     (firstBreak >= 0 && q > lastBreak))
                s = after;
            else if (firstBreak >= 0 && q >= firstBreak)
                s = breaks;
            style[q] = s >= 0 ? s : (before >= 0 ? before : after);
        }
        k = end;
    }

    // A character outside the basic plane is one glyph: its second half keeps the first's style.
    for (qsizetype q = 1; q < n; ++q)
        if (plainText[q].isLowSurrogate() && plainText[q - 1].isHighSurrogate())
            style[q] = style[q - 1];

    RunMaker maker;
    QHash<qint32, styl::Run> made;
    QList<styl::Run> runs;
    qint32 last = -1;
    for (qsizetype q = 0; q < n; ++q) {
        if (style[q] == last)
            continue;
        last = style[q];
        auto it = made.find(last);
        if (it == made.end())
            it = made.insert(last, maker.make(rich.styles[last]));
        styl::Run r = *it;
        r.start = qint32(q);
        if (!runs.isEmpty()) {
            styl::Run prev = runs.back();
            prev.start = r.start;
            if (prev == r)
                continue;
        }
        if (runs.size() == styl::kMaxRuns)
            break;
        runs.append(r);
    }
    return styl::encode(runs);
}

QByteArray richOf(const platform::CopiedText &copy, QLatin1StringView mime)
{
    for (const platform::ClipboardFormat &f : copy.rich)
        if (f.mime == mime)
            return f.data;
    return {};
}

namespace {

// A page of HTML read, or nothing when it is empty or past the size read at all.
StyledText readPage(const QString &page, const QString &ownFamily = {})
{
    return page.isEmpty() || page.size() > kMaxRichText ? StyledText() : parseHtml(page, ownFamily);
}

} // namespace

CopyLooks looksFor(const platform::CopiedText &copy)
{
    CopyLooks looks;
    if (copy.text.isEmpty())
        return looks;
    // HTML that tells another text (a program's own dialect, a page's copy handler) lends no
    // styles; the next rich text on offer may. Each page is read once for both.
    const QByteArray html = richOf(copy, QLatin1StringView("text/html"));
    const QByteArray rtf = richOf(copy, QLatin1StringView("text/rtf"));
    if (!html.isEmpty()) {
        const QString page = decodeHtml(html);
        const QString ownFamily = fromLibreOffice(page) ? rtfDefaultFamily(rtf) : QString();
        const StyledText rich = readPage(page, ownFamily);
        if (const auto match = matchOf(copy.text, rich.text)) {
            looks.styl = stylesFor(copy.text, rich, *match);
            looks.layout = blockLayoutFor(copy.text, rich, *match);
        }
    }
    if (looks.styl.isEmpty() && !rtf.isEmpty()) {
        const StyledText rich = parseRtf(rtf);
        if (const auto match = matchOf(copy.text, rich.text))
            looks.styl = stylesFor(copy.text, rich, *match);
    }
    if (looks.styl.isEmpty() || looks.layout.isEmpty()) {
        const QByteArray qt = richOf(copy, QLatin1StringView("application/x-qt-richtext"));
        const StyledText rich = qt.isEmpty() ? StyledText() : readPage(decodeHtml(qt));
        if (const auto match = matchOf(copy.text, rich.text)) {
            if (looks.styl.isEmpty())
                looks.styl = stylesFor(copy.text, rich, *match);
            if (looks.layout.isEmpty())
                looks.layout = blockLayoutFor(copy.text, rich, *match);
        }
    }
    return looks;
}

QByteArray stylesFor(const platform::CopiedText &copy) { return looksFor(copy).styl; }

} // namespace richtext
