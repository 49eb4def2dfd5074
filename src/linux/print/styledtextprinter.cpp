#include "linux/print/styledtextprinter.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "linux/print/colourglyphs.h"
#include "linux/print/layoutthread.h"
#include "linux/print/qtpagecontext.h"
#include "platform/blocklayout.h"
#include "platform/services.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QThread>

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>

namespace platform::cups {

using desktop::platformWarning;

// ---------------------------------------------------------------------------------------------
// The styled-text printer

namespace {

// Qt's document layout stalls once one layout grows near 2^23 device pixels tall (its
// fixed-point coordinates end at 2^25). A window of text is cut before the layout it could
// need, counted as if every character took a line of its own, would pass half of that.
constexpr qreal kWindowHeightPx = 1 << 22;
// A line is at most this many times its font's size tall, fallback fonts included.
constexpr qreal kLineHeightBound = 2.0;

// Colour glyphs become pictures no taller than this; the printer scales them to the text.
constexpr int kLargestGlyphPicturePx = 256;

// Text shorter than this is laid out in turn: starting the layout threads and their fonts
// costs more than a few windows laid out ahead win.
constexpr int kAheadLeastChars = 16 * 1024;

bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(UChar32(c), property); }

// Whether document holds paragraphs of styled text and nothing else (no frames, tables, lists
// or objects): what copyParagraphs copies whole.
bool onlyParagraphs(const QTextDocument &document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return false;
    const QList<QTextFormat> formats = document.allFormats();
    return std::none_of(formats.begin(), formats.end(), [](const QTextFormat &f) {
        return f.isListFormat() || f.isTableFormat() || f.isTableCellFormat() ||
               (f.isCharFormat() && f.objectType() != QTextFormat::NoObject);
    });
}

// A document's text and formats, read once. Windows are made from it on whichever thread
// copies them, and no later change to the document reaches them.
struct Snapshot {
    // A fragment of one paragraph's text in one format.
    struct Run {
        int position = 0;
        int length = 0;
        int formatIndex = 0;
        QTextCharFormat format;
    };
    struct Paragraph {
        int position = 0;
        int length = 0; // with its separator
        QTextBlockFormat format;
        QTextCharFormat charFormat; // what an empty paragraph is laid out in
        int charFormatIndex = 0;
        int firstRun = 0; // its runs in runs
        int runs = 0;
    };

    explicit Snapshot(const QTextDocument &document)
        : text(document.toRawText()), end(document.characterCount() - 1),
          defaultFont(document.defaultFont()), defaultTextOption(document.defaultTextOption()),
          indentWidth(document.indentWidth())
    {
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            Paragraph p{
                b.position(),     b.length(), b.blockFormat(), b.charFormat(), b.charFormatIndex(),
                int(runs.size()), 0};
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                runs.append({f.position(), f.length(), f.charFormatIndex(), f.charFormat()});
            }
            p.runs = int(runs.size()) - p.firstRun;
            paragraphs.append(std::move(p));
        }
    }

    // The paragraph that holds position.
    const Paragraph &paragraphAt(int position) const { return paragraphs.at(indexAt(position)); }
    int indexAt(int position) const
    {
        const auto after =
            std::upper_bound(paragraphs.begin(), paragraphs.end(), position,
                             [](int at, const Paragraph &p) { return at < p.position; });
        return qMax(0, int(after - paragraphs.begin()) - 1);
    }

    const QString text; // the separators between paragraphs included
    const int end;      // where the text ends: the last paragraph's separator is none of it
    QList<Paragraph> paragraphs;
    QList<Run> runs;
    const QFont defaultFont;
    const QTextOption defaultTextOption;
    const qreal indentWidth;
};

// Copies the text of from in [start, stop) with its formats to into's cursor, a paragraph's
// format with the paragraph. One copy, where a QTextDocumentFragment makes two; for documents
// of paragraphs only.
void copyParagraphs(const Snapshot &from, int start, int stop, QTextCursor &into)
{
    into.beginEditBlock();
    int p = from.indexAt(start);
    // The format an empty paragraph is laid out in; a fragment brings it for an empty first
    // paragraph only.
    if (from.paragraphs.at(p).length == 1)
        into.setBlockCharFormat(from.paragraphs.at(p).charFormat);
    for (; p < from.paragraphs.size() && from.paragraphs.at(p).position <= stop; ++p) {
        const Snapshot::Paragraph &b = from.paragraphs.at(p);
        if (b.position > start)
            into.insertBlock(b.format, b.charFormat);
        for (int r = b.firstRun; r < b.firstRun + b.runs; ++r) {
            const Snapshot::Run &f = from.runs.at(r);
            const int at = qMax(start, f.position);
            const int to = qMin(stop, f.position + f.length);
            if (to > at)
                into.insertText(from.text.mid(at, to - at), f.format);
        }
    }
    into.endEditBlock();
}

// Walks the document's text line by line. The copy is laid out for the printer one window
// of text at a time. A paragraph too long for a window is cut; the window then keeps its last
// line back, because that line may break differently once the rest of the paragraph follows,
// and the next window starts with it. Lines before it break exactly as in a layout of the
// whole paragraph.
//
// Colour glyphs have no outlines for the printer: they are drawn as pictures over the line.
class QtStyledTextPrinter : public StyledTextPrinter {
public:
    QtStyledTextPrinter(const QTextDocument &document, QtPageContext &context, int columnWidth,
                        int windowChars, LayOutAhead ahead)
        : context_(context), source_(document), plain_(onlyParagraphs(document)),
          rich_(plain_ ? nullptr : document.clone()), windowChars_(qMax(1, windowChars)),
          metrics_(std::make_unique<PrinterMetrics>(context.printer()))
    {
        QPrinter &device = context.printer();
        pxPerPointX_ = device.logicalDpiX() / 72.0;
        pxPerPointY_ = device.logicalDpiY() / 72.0;
        columnPt_ = qMax(1, columnWidth);
        columnPx_ = qMax(1.0, columnWidth * pxPerPointX_);
        end_ = source_.end;
        layOutAhead_ = ahead == LayOutAhead::Always ||
                       (ahead == LayOutAhead::ForLongText && end_ >= kAheadLeastChars);
        colourFamily_ = colourEmojiFamily();
        if (!colourFamily_.isEmpty())
            colourFont_ = QRawFont::fromFont(QFont(colourFamily_));
    }

    ~QtStyledTextPrinter() override
    {
        // The window laid out ahead is laid out on metrics_.
        if (aheadThread_ >= 0)
            context_.layoutThread(aheadThread_).take();
    }
    QtStyledTextPrinter(const QtStyledTextPrinter &) = delete;
    QtStyledTextPrinter &operator=(const QtStyledTextPrinter &) = delete;

    // The text is laid out from the first block on, once the block's height is known.
    bool endOfText() override { return started_ ? !window_ : end_ <= 0; }

    double drawnFraction() override
    {
        if (endOfText())
            return 1;
        if (!window_ || !block_.isValid() || end_ <= 0)
            return 0;
        return double(windowStart_ + block_.position() + line().textStart()) / end_;
    }

    void drawBlock(int x, int y, int height) override
    {
        if (!started_) {
            started_ = true;
            blockPt_ = qMax(1, height);
            if (end_ > 0)
                loadWindow(0);
        }
        if (!window_)
            return;
        QPainter *painter = skipping_ ? nullptr : context_.painter();
        const qreal xPx = x * pxPerPointX_;
        const qreal yPx = y * pxPerPointY_;
        const qreal heightPx = height * pxPerPointY_;
        if (painter) {
            painter->save();
            painter->setClipRect(QRectF(xPx, yPx, columnPx_, heightPx));
            painter->setPen(Qt::black); // text with no colour of its own
        }
        qreal used = 0; // pixels from the block's top
        bool full = false;
        while (window_ && !full) {
            qreal top = lineTop();
            // A window's first paragraph keeps its space above, but not at a page's top.
            if (windowAtParagraph_ && used > 0)
                top = qMin(top, 0.0);
            windowAtParagraph_ = false;
            qreal bottom = top;
            while (!windowDone()) {
                const QTextLine l = line();
                const qreal lineY = lineTop();
                const qreal lineBottom = lineY + l.height();
                // Whole lines only; but a block always takes its first line, however tall,
                // so that every block moves on.
                if ((used > 0 || bottom > top) && used + (lineBottom - top) > heightPx + 0.01) {
                    full = true;
                    break;
                }
                // Line by line: QTextLayout::draw also draws the line just above its clip,
                // which the painter hides on paper but which stays in a PDF's text.
                if (painter) {
                    const QPointF at(xPx + blockRect_.left(), yPx + used + (lineY - top) - l.y());
                    l.draw(painter, at);
                    if (line_ == 0 && !(block_ == window_->begin() && windowInParagraph_))
                        drawMarker(*painter, l, at);
                    if (mayHoldColour(l))
                        drawColourGlyphs(*painter, l, at);
                }
                bottom = lineBottom;
                nextLine();
            }
            used += bottom - top;
            if (windowDone())
                nextWindow();
        }
        if (painter)
            painter->restore();
    }

    void skipBlock(int height) override
    {
        skipping_ = true;
        drawBlock(0, 0, height);
        skipping_ = false;
    }

private:
    QTextLine line() const { return block_.layout()->lineAt(line_); }
    qreal lineTop() const { return blockRect_.top() + line().y(); }

    bool windowDone() const
    {
        return !block_.isValid() || block_ == stopBlock_ || (heldBack_ && line_ == heldLine_);
    }

    // Moves to block, or the first block after it that has lines, laying it out.
    void enterBlock(QTextBlock block)
    {
        for (; block.isValid(); block = block.next()) {
            blockRect_ = window_->documentLayout()->blockBoundingRect(block);
            if (block.layout()->lineCount() > 0)
                break;
        }
        block_ = block;
        line_ = 0;
        if (block_.isValid() && block_ != window_->begin() && blockRect_.top() > kWindowHeightPx)
            stopBlock_ = block_;
    }

    void nextLine()
    {
        if (++line_ >= block_.layout()->lineCount())
            enterBlock(block_.next());
    }

    void nextWindow()
    {
        int next = nextStart_;
        if (heldBack_)
            next = windowStart_ + block_.position() + line().textStart();
        else if (stopBlock_.isValid())
            next = windowStart_ + stopBlock_.position();
        drawn_ = std::move(window_);
        if (next < end_)
            loadWindow(next);
        drawn_.reset();
    }

    // The largest size a page holds of a font: one line of it within a block and one
    // letter within the column.
    qreal largestSize(const QFont &font)
    {
        const QString key = font.families().join(QChar(',')) + font.family();
        auto it = largest_.find(key);
        if (it == largest_.end()) {
            QFont at100 = font;
            at100.setPointSizeF(100);
            // The stand-in answers as the printer does, on whichever thread copies the window.
            const qreal lineAt100 = QFontMetricsF(at100, metrics_.get()).height() / pxPerPointY_;
            it =
                largest_.insert(key, qMin<qreal>(columnPt_, blockPt_ * 100 / qMax(1.0, lineAt100)));
        }
        return *it;
    }

    qreal pointSize(const QTextCharFormat &format) const
    {
        const qreal size = format.fontPointSize();
        return size > 0 ? size : source_.defaultFont.pointSizeF();
    }

    // The tallest a line of text in format can be, in device pixels.
    qreal lineBoundPx(int formatIndex, const QTextCharFormat &f)
    {
        auto it = lineBound_.find(formatIndex);
        if (it == lineBound_.end()) {
            const QFont font = f.font().resolve(source_.defaultFont);
            const qreal size = qMin(pointSize(f), largestSize(font));
            it = lineBound_.insert(formatIndex, qMax(1.0, kLineHeightBound * size * pxPerPointY_));
        }
        return *it;
    }

    // Where a window from start must end at the latest: its number of characters, or the
    // height its layout could need, each character taken as a line.
    int capacityEnd(int start)
    {
        qreal bound = 0;
        const int limit = qMin(end_, start + windowChars_);
        int p = source_.indexAt(start);
        // A long paragraph is walked once: each window resumes at the run the last began in.
        int resume = -1;
        if (p == walkParagraph_ && walkRun_ >= 0 && source_.runs.at(walkRun_).position <= start)
            resume = walkRun_;
        bool first = true;
        for (; p < source_.paragraphs.size(); ++p) {
            const Snapshot::Paragraph &b = source_.paragraphs.at(p);
            for (int r = resume >= 0 ? resume : b.firstRun; r < b.firstRun + b.runs; ++r) {
                const Snapshot::Run &f = source_.runs.at(r);
                const int from = qMax(f.position, start);
                const int to = qMin(f.position + f.length, limit);
                if (to <= from)
                    continue;
                if (first) {
                    walkParagraph_ = p;
                    walkRun_ = r;
                    first = false;
                }
                const qreal per = lineBoundPx(f.formatIndex, f.format);
                const int room = int((kWindowHeightPx - bound) / per);
                if (room < to - from)
                    return qMax(from + room, start + 1);
                bound += (to - from) * per;
                if (to >= limit)
                    return limit;
            }
            resume = -1;
            // The paragraph's end: an empty paragraph's line.
            const int separator = b.position + b.length - 1;
            if (separator >= limit)
                return limit;
            bound += lineBoundPx(b.charFormatIndex, b.charFormat);
            if (bound > kWindowHeightPx)
                return qMax(separator, start + 1);
        }
        return limit;
    }

    // A window of source_'s text, copied and set for the printer, not yet laid out.
    struct Window {
        std::unique_ptr<QTextDocument> document;
        int start = 0;
        int next = 0;         // where the next window starts
        bool cut = false;     // one piece of a paragraph longer than a window
        QList<int> colourAt;  // see colourAt_
        char32_t missing = 0; // the first character no font has, when it is to be logged
    };

    // The window from start, a paragraph's start or a line's start within one.
    Window copyWindow(int start)
    {
        const Snapshot::Paragraph &first = source_.paragraphAt(start);
        // Whole paragraphs up to the window's capacity; a first paragraph longer than that
        // is cut.
        const int capacity = capacityEnd(start);
        int stop = end_;
        bool cut = false;
        if (capacity < end_) {
            const Snapshot::Paragraph &at = source_.paragraphAt(capacity);
            if (at.position > first.position) {
                stop = at.position - 1;
            } else {
                stop = capacity;
                if (source_.text.at(stop).isLowSurrogate())
                    ++stop;
                cut = true;
            }
        }

        auto window = std::make_unique<QTextDocument>();
        window->setDefaultFont(source_.defaultFont);
        window->setDefaultTextOption(source_.defaultTextOption);
        window->setIndentWidth(source_.indentWidth);
        window->setDocumentMargin(0);
        window->setUndoRedoEnabled(false);
        QTextCursor into(window.get());
        // A window that starts inside a paragraph keeps that paragraph's format.
        into.setBlockFormat(first.format);
        if (plain_) {
            copyParagraphs(source_, start, stop, into);
        } else {
            into.setBlockCharFormat(first.charFormat);
            QTextCursor from(rich_.get());
            from.setPosition(start);
            from.setPosition(stop, QTextCursor::KeepAnchor);
            into.insertFragment(QTextDocumentFragment(from));
        }
        keepSizesOnPage(*window);
        marginsInPixels(*window);
        Window w;
        w.colourAt = lookAtCharacters(*window, w.missing);
        w.document = std::move(window);
        w.start = start;
        w.next = cut ? stop : stop + 1; // past the paragraph separator
        w.cut = cut;
        return w;
    }

    // Lays out source_'s text from start, a paragraph's start or a line's start within one;
    // the window laid out ahead when it starts there.
    void loadWindow(int start)
    {
        Window w;
        int thread = -1;
        if (aheadThread_ >= 0) {
            std::unique_ptr<QTextDocument> laidOut = context_.layoutThread(aheadThread_).take();
            if (ahead_.start == start) {
                w = std::move(ahead_);
                w.document = std::move(laidOut);
                thread = aheadThread_;
            }
            aheadThread_ = -1;
        }
        ahead_ = Window();
        const bool laidOut = w.document != nullptr;
        if (!laidOut)
            w = copyWindow(start);
        if (w.missing != 0 && !missingLogged_) {
            missingLogged_ = true;
            if (platform::services().log)
                platform::log().DebugMessageMBS(
                    QStringLiteral("Tapsel has no font for U+%1; it prints as a box.")
                        .arg(QString::number(uint(w.missing), 16)
                                 .toUpper()
                                 .rightJustified(4, QChar('0'))));
        }
        // The PDF writer's embedding of the colour font alters the font of the thread whose
        // layout it draws, for every later layout there: on the main thread a running Tapsel's
        // next print would take other widths for its emoji. Such a layout thread is not kept
        // for another job.
        if (!laidOut && !w.colourAt.isEmpty())
            thread = windowThread_ == 0 ? 1 : 0;
        // The next window, when this one ends with a paragraph, is copied and laid out while
        // this one is laid out, if it was not yet, and drawn; on a thread other than the one
        // whose fonts this one is drawn with. Until it is taken, that thread alone reads rich_
        // and the caches the copy fills.
        if (layOutAhead_ && !w.cut && w.next < end_) {
            aheadThread_ = thread == 0 ? 1 : 0;
            context_.layoutThread(aheadThread_)
                .layOut(
                    [this, next = w.next] {
                        Window copy = copyWindow(next);
                        std::unique_ptr<QTextDocument> document = std::move(copy.document);
                        ahead_ = std::move(copy);
                        return document;
                    },
                    *metrics_, columnPx_, std::move(drawn_));
        }
        if (!laidOut && thread >= 0) {
            LayoutThread &on = context_.layoutThread(thread);
            on.layOut(std::move(w.document), *metrics_, columnPx_);
            w.document = on.take();
        } else if (!laidOut) {
            layOutForDevice(*w.document, context_.printer(), columnPx_);
        }

        if (thread >= 0 && !w.colourAt.isEmpty())
            context_.layoutThread(thread).setSpoiled();
        window_ = std::move(w.document);
        windowThread_ = thread;
        windowStart_ = start;
        colourAt_ = std::move(w.colourAt);
        windowInParagraph_ = source_.paragraphAt(start).position != start;
        windowAtParagraph_ = !windowInParagraph_;
        nextStart_ = w.next;
        stopBlock_ = QTextBlock();
        heldBack_ = false;
        enterBlock(window_->begin());
        if (w.cut && block_.isValid()) {
            // A cut window is one piece of one paragraph. Its last line is held back, unless
            // it is its only line: every window must move on.
            heldLine_ = block_.layout()->lineCount() - 1;
            heldBack_ = heldLine_ > 0;
        }
        if (windowDone())
            nextWindow();
    }

    // Text larger than a page holds prints at the largest size that it does.
    void keepSizesOnPage(QTextDocument &window)
    {
        QList<std::pair<QTextCursor, qreal>> shrink;
        QList<std::pair<QTextBlock, qreal>> shrinkEmpty;
        // A window has few formats and many fragments: each format is measured once.
        QHash<int, qreal> shrinkTo; // by format index; 0 where the text fits
        const auto sizeFor = [&](int index, const QTextCharFormat &format) {
            auto it = shrinkTo.find(index);
            if (it == shrinkTo.end()) {
                const qreal most = largestSize(format.font().resolve(window.defaultFont()));
                it = shrinkTo.insert(index, pointSize(format) > most ? most : 0);
            }
            return *it;
        };
        for (QTextBlock b = window.begin(); b.isValid(); b = b.next()) {
            if (const qreal most = sizeFor(b.charFormatIndex(), b.charFormat()); most > 0)
                shrinkEmpty.append({b, most});
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const qreal most = sizeFor(f.charFormatIndex(), f.charFormat());
                if (most <= 0)
                    continue;
                QTextCursor c(&window);
                c.setPosition(f.position());
                c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                shrink.append({c, most});
            }
        }
        for (auto &[c, size] : shrink) {
            QTextCharFormat f;
            f.setFontPointSize(size);
            c.mergeCharFormat(f);
        }
        for (auto &[b, size] : shrinkEmpty) {
            QTextCharFormat f;
            f.setFontPointSize(size);
            QTextCursor(b).mergeBlockCharFormat(f);
        }
    }

    // A laid out paragraph's margins are in points; Qt takes a top margin in pixels of 96 to
    // the inch and a left one in the device's.
    void marginsInPixels(QTextDocument &window) const
    {
        for (QTextBlock b = window.begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            if (!f.hasProperty(QTextFormat::BlockTopMargin) &&
                !f.hasProperty(QTextFormat::BlockLeftMargin))
                continue;
            if (f.hasProperty(QTextFormat::BlockTopMargin))
                f.setTopMargin(f.topMargin() * 96 / 72);
            if (f.hasProperty(QTextFormat::BlockLeftMargin))
                f.setLeftMargin(f.leftMargin() * pxPerPointX_);
            QTextCursor(b).setBlockFormat(f);
        }
    }

    // A list item's marker, in its first character's font and colour, ends where its text
    // starts, as browsers draw it.
    void drawMarker(QPainter &painter, const QTextLine &l, const QPointF &at)
    {
        const QString marker = block_.blockFormat().property(kListMarkerProperty).toString();
        if (marker.isEmpty())
            return;
        const QString text = block_.text();
        int first = 0;
        while (first < text.size() && text[first].isSpace())
            ++first;
        const QTextBlock::iterator it = block_.begin();
        const QTextCharFormat format =
            it.atEnd() ? block_.charFormat() : it.fragment().charFormat();
        const QString key = format.font().key();
        auto font = markerFonts_.find(key);
        if (font == markerFonts_.end()) {
            const QFont f(format.font().resolve(window_->defaultFont()), &context_.printer());
            font = markerFonts_.insert(key, {f, QFontMetricsF(f, &context_.printer())});
        }
        const QString drawn = marker + u' ';
        const qreal width = font->second.horizontalAdvance(drawn);
        painter.save();
        painter.setFont(font->first);
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            painter.setPen(format.foreground().color());
        painter.drawText(QPointF(at.x() + l.cursorToX(first) - width, at.y() + l.y() + l.ascent()),
                         drawn);
        painter.restore();
    }

    // Emoji shown as pictures take the colour font; characters it may draw are noted for
    // the lines that hold them, and the first character no font has is kept in missing.
    QList<int> lookAtCharacters(QTextDocument &window, char32_t &missing)
    {
        QList<int> colourAt;
        // A font engine serves the thread it was made on only.
        std::optional<QRawFont> colour;
        const auto colourHas = [&](char32_t c) {
            if (!colour)
                colour = QThread::currentThread() == thread_
                             ? colourFont_
                             : QRawFont::fromFont(QFont(colourFamily_));
            return colour->supportsCharacter(uint(c));
        };
        const QString text = window.toRawText();
        QList<std::pair<int, int>> emoji; // [from, to)
        const auto at = [&](qsizetype i) -> char32_t {
            if (i >= text.size())
                return 0;
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                return QChar::surrogateToUcs4(c, text.at(i + 1));
            return c.unicode();
        };
        const auto width = [](char32_t c) { return c > 0xFFFF ? 2 : 1; };
        for (qsizetype i = 0; i < text.size();) {
            const char32_t c = at(i);
            const qsizetype next = i + width(c);
            if (c < 0x80 && next < text.size() && text.at(next).unicode() < 0x80) {
                i = next; // plain ASCII, the common case
                continue;
            }
            if (c >= 0x80 && missing == 0 && !drawable(c))
                missing = c;
            if (!colourFamily_.isEmpty() && startsColourEmoji(c, at(next)) && colourHas(c)) {
                qsizetype end = next;
                for (;;) {
                    const char32_t d = at(end);
                    if (continuesEmoji(d) || (has(c, UCHAR_REGIONAL_INDICATOR) && end == next &&
                                              has(d, UCHAR_REGIONAL_INDICATOR))) {
                        end += width(d);
                    } else if (d == 0x200D && has(at(end + 1), UCHAR_EMOJI)) {
                        end += 1 + width(at(end + 1));
                    } else {
                        break;
                    }
                }
                if (!emoji.isEmpty() && emoji.last().second == i)
                    emoji.last().second = int(end);
                else
                    emoji.append({int(i), int(end)});
                colourAt.append(int(i));
                i = end;
                continue;
            }
            if (c >= 0x80 && !colourFamily_.isEmpty() && colourHas(c))
                colourAt.append(int(i));
            i = next;
        }
        for (const auto &[from, to] : emoji) {
            QTextCursor c(&window);
            c.setPosition(from + 1);
            QStringList families{colourFamily_};
            const QTextCharFormat before = c.charFormat();
            families += before.fontFamilies().toStringList();
            if (families.size() == 1) {
                const QFont f = before.font().resolve(window.defaultFont());
                families += f.families().isEmpty() ? QStringList{f.family()} : f.families();
            }
            c.setPosition(from);
            c.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setFontFamilies(families);
            c.mergeCharFormat(f);
        }
        return colourAt;
    }

    // Whether c prints as itself, or needs no font; true once a missing one was logged.
    bool drawable(char32_t c)
    {
        if (missingLogged_ || u_charType(UChar32(c)) == U_CONTROL_CHAR ||
            u_charType(UChar32(c)) == U_FORMAT_CHAR || u_charType(UChar32(c)) == U_SURROGATE ||
            has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x2028 || c == 0x2029)
            return true;
        auto it = drawable_.find(c);
        if (it == drawable_.end())
            it = drawable_.insert(c, QFontMetricsF(source_.defaultFont).inFontUcs4(uint(c)));
        return *it;
    }

    bool mayHoldColour(const QTextLine &l) const
    {
        const int from = block_.position() + l.textStart();
        const auto it = std::lower_bound(colourAt_.begin(), colourAt_.end(), from);
        return it != colourAt_.end() && *it < from + l.textLength();
    }

    bool isColourFont(const QRawFont &font)
    {
        const QString key = font.familyName() + QChar('/') + font.styleName();
        auto it = colourFonts_.find(key);
        if (it == colourFonts_.end())
            it = colourFonts_.insert(key, hasColourTables(font));
        return *it;
    }

    // Draws the line's colour glyphs as pictures, on the text's baseline at its size.
    void drawColourGlyphs(QPainter &painter, const QTextLine &l, const QPointF &at)
    {
        for (const QGlyphRun &run : l.glyphRuns()) {
            const QRawFont font = run.rawFont();
            if (!isColourFont(font))
                continue;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const qreal height = font.ascent() + font.descent();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                if (glyphs[i] == 0)
                    continue;
                // As wide as the layout made it: the font's own answer may have changed since
                // (Qt's PDF writer reads the colour font unscaled when it embeds it).
                const qreal advance =
                    (i + 1 < glyphs.size() ? positions[i + 1].x() : run.boundingRect().right()) -
                    positions[i].x();
                const QImage &picture = glyphPicture(font, glyphs[i], advance);
                if (picture.isNull())
                    continue;
                painter.drawImage(QRectF(at.x() + positions[i].x(),
                                         at.y() + positions[i].y() - font.ascent(), advance,
                                         height),
                                  picture);
            }
        }
    }

    // One picture per glyph and size, drawn once: the PDF then holds it once however often
    // it is printed.
    const QImage &glyphPicture(const QRawFont &font, quint32 glyph, qreal advance)
    {
        const QString key = font.familyName() + QChar('/') + font.styleName() + QChar('/') +
                            QString::number(font.pixelSize()) + QChar('/') +
                            QString::number(glyph) + QChar('/') +
                            QString::number(qRound(advance * 64));
        auto it = pictures_.find(key);
        if (it != pictures_.end())
            return *it;
        const qreal height = font.ascent() + font.descent();
        const qreal scale = qMin<qreal>(1, kLargestGlyphPicturePx / qMax<qreal>(1, height));
        QImage picture;
        if (advance > 0 && height > 0) {
            QRawFont small = font;
            small.setPixelSize(font.pixelSize() * scale);
            picture = QImage(qMax(1, qCeil(advance * scale)), qMax(1, qCeil(height * scale)),
                             QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QGlyphRun one;
            one.setRawFont(small);
            one.setGlyphIndexes({glyph});
            one.setPositions({QPointF(0, small.ascent())});
            p.drawGlyphRun(QPointF(0, 0), one);
        }
        return *pictures_.insert(key, picture);
    }

    QtPageContext &context_;
    const Snapshot source_;
    const bool plain_;
    const std::unique_ptr<QTextDocument> rich_; // a copy of a document of more than paragraphs
    const int windowChars_;
    bool layOutAhead_ = false;
    const std::unique_ptr<PrinterMetrics> metrics_; // what windows are laid out on ahead
    qreal pxPerPointX_ = 1, pxPerPointY_ = 1, columnPx_ = 1;
    int columnPt_ = 1, blockPt_ = 1;
    int end_ = 0;
    bool started_ = false;
    bool skipping_ = false;

    std::unique_ptr<QTextDocument> window_;
    std::unique_ptr<QTextDocument> drawn_; // the window before, until a layout thread frees it
    int windowThread_ = -1;                // the layout thread window_ was laid out on, or -1
    Window ahead_; // the next window, given to aheadThread_ to lay out, or copied
    int aheadThread_ = -1;
    int windowStart_ = 0, nextStart_ = 0;
    bool windowInParagraph_ = false; // the window starts inside a paragraph
    bool windowAtParagraph_ = false; // its first paragraph's start, not yet drawn
    QTextBlock block_;               // the next line to draw: line_ of block_
    QRectF blockRect_;
    int line_ = 0;
    QTextBlock stopBlock_; // where the window ends early, or invalid
    bool heldBack_ = false;
    int heldLine_ = 0;

    QHash<QString, qreal> largest_;
    QHash<QString, std::pair<QFont, QFontMetricsF>> markerFonts_; // by the text's font
    QHash<int, qreal> lineBound_;
    int walkParagraph_ = -1; // where the last window's walk began
    int walkRun_ = -1;

    QString colourFamily_;
    QRawFont colourFont_; // for the thread the printer was made on
    QThread *const thread_ = QThread::currentThread();
    QList<int> colourAt_; // window positions of characters a colour font may draw, ascending
    QHash<QString, bool> colourFonts_;
    QHash<QString, QImage> pictures_;
    QHash<char32_t, bool> drawable_;
    bool missingLogged_ = false;
};

} // namespace

std::unique_ptr<StyledTextPrinter> makeStyledTextPrinter(const QTextDocument &document,
                                                         QtPageContext &context, int columnWidth,
                                                         int windowChars, LayOutAhead ahead)
{
    return std::make_unique<QtStyledTextPrinter>(document, context, columnWidth, windowChars,
                                                 ahead);
}

} // namespace platform::cups
