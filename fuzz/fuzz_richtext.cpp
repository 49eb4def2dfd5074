// Rich text as any program may offer it, with any plain text: the styles that come out are
// always a sound "styl" record for the plain text (2 + 20 x count bytes, 1 <= count <= 32767,
// run 0 at 0, starts ascending and inside the text, sizes a page can hold, only the faces
// the rich text can give), or none; the layout of its paragraphs names only paragraphs and
// characters the text has; the alignment keeps order and pairs equal characters.
//
// The same bytes are read as RTF too.
//
// Input: the plain text, a zero byte, the rich text (both UTF-8). Without a zero byte the
// plain text is the rich text's own, so the matching path is reached too.
#include "platform/styl.h"
#include "richtext/align.h"
#include "richtext/blocks.h"
#include "richtext/html.h"
#include "richtext/rtf.h"
#include "richtext/runs.h"

#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace styl = platform::styl;

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkRecord(const QByteArray &record, qsizetype textLength)
{
    if (record.isEmpty())
        return;
    check(record.size() >= 2 + styl::kRunSize, "at least one run");
    const qint16 count = qFromBigEndian<qint16>(record.constData());
    check(count >= 1 && count <= styl::kMaxRuns, "1 <= count <= 32767");
    check(record.size() == 2 + styl::kRunSize * count, "size is 2 + 20 x count");
    const QList<styl::Run> runs = styl::decode(record, textLength);
    check(runs.size() == count, "every run is sound");
    check(runs[0].start == 0, "run 0 starts at 0");
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const styl::Run &r = runs[i];
        check(r.start < textLength, "runs start inside the text");
        check(i == 0 || r.start > runs[i - 1].start, "starts ascend");
        check(r.size >= 1 && r.size <= 360, "sizes a page can hold");
        check((r.face & ~(styl::Bold | styl::Italic | styl::Underline)) == 0, "known faces");
        check(r.filler == 0, "filler is zero");
        check(r.lineHeight >= 0 && r.ascent >= 0 && r.ascent <= r.lineHeight + 1, "metrics");
    }
}

// The layout names only paragraphs and characters the text has, in order, with sizes a page
// can hold.
void checkLayout(const platform::BlockLayout &layout, const QString &plain)
{
    qint32 paragraphs = 1;
    for (QChar c : plain)
        paragraphs += c == u'\r' || c == u'\n' || c == QChar(0x2029) ? 1 : 0;
    qint32 last = -1;
    for (const platform::ParagraphLayout &p : layout.paragraphs) {
        check(p.paragraph > last && p.paragraph < paragraphs, "paragraphs ascend inside the text");
        check(p.spaceAbove >= 0 && p.spaceAbove <= 720, "space a page can hold");
        check(p.indent >= 0 && p.indent <= 100 * 30, "indents of at most 100 lists");
        check(p.marker.size() <= 32, "short markers");
        last = p.paragraph;
    }
    qint32 end = 0;
    for (const platform::ShiftedRange &r : layout.shifted) {
        check(r.start >= end && r.length > 0 && r.start + r.length <= plain.size(),
              "shifted ranges ascend apart inside the text");
        end = r.start + r.length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const qsizetype zero = bytes.indexOf('\0');
    const QString html = QString::fromUtf8(zero < 0 ? bytes : bytes.sliced(zero + 1));
    QString plain = zero < 0 ? richtext::parseHtml(html).text.simplified()
                             : QString::fromUtf8(bytes.first(zero));
    plain.replace(QChar('\n'), QChar('\r'));

    checkRecord(richtext::stylesFor(plain, html), plain.size());
    checkLayout(richtext::blockLayoutFor(plain, html), plain);
    // The same bytes as the RTF LibreOffice offers along with its HTML.
    const QString own = richtext::rtfDefaultFamily(bytes);
    check(own.size() <= 300, "a family list of one name and its kind");
    checkRecord(richtext::stylesFor(plain, html, own), plain.size());

    // The same bytes as a whole RTF document, read on its own.
    const richtext::StyledText rtf = richtext::parseRtf(bytes);
    check(rtf.styleOf.size() == rtf.text.size(), "one style per RTF character");
    for (qint32 st : rtf.styleOf)
        check(st >= 0 && st < rtf.styles.size(), "RTF styles exist");
    if (const auto rtfMatch = richtext::matchOf(plain, rtf.text))
        checkRecord(richtext::stylesFor(plain, rtf, *rtfMatch), plain.size());

    const QString rich = richtext::parseHtml(html).text;
    const QList<qsizetype> match = richtext::align(plain, rich);
    check(match.size() == plain.size(), "one entry per plain character");
    qsizetype last = -1;
    for (qsizetype i = 0; i < match.size(); ++i) {
        if (match[i] < 0)
            continue;
        check(match[i] > last && match[i] < rich.size(), "matches ascend inside the rich text");
        check(!plain[i].isSpace(), "white space never matches");
        check(plain[i].toCaseFolded() == rich[match[i]].toCaseFolded(), "equal characters");
        last = match[i];
    }
    return 0;
}
