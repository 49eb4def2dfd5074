#include "platform/styledtextfield.h"

#include "platform/linebreaks.h"
#include "platform/styl.h"
#include "platform/tabcolumns.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <memory>
#include <unordered_map>

namespace platform {

StyledTextField::StyledTextField(const QFont &ownStyle, QWidget *parent)
    : QTextEdit(parent), ownStyle_(ownStyle)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    QFont f = ownStyle;
    f.setFamilies(QStringList{ownStyle.family()} + styl::familyFallbacks(ownStyle.family()));
    document()->setDefaultFont(f);
    setStyleSheet(QStringLiteral("background: white;"));
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!filling_)
            record_.clear();
    });
}

QString StyledTextField::text() const { return toCarriageReturns(toPlainText()); }

QByteArray StyledTextField::styl() const
{
    return record_.isEmpty() ? styl::fromDocument(*document()) : record_;
}

namespace {

// The field's own style, written out so that its runs report it.
QTextCharFormat ownFormat(const QFont &ownStyle)
{
    QTextCharFormat own;
    own.setFontFamilies(QStringList{ownStyle.family()} + styl::familyFallbacks(ownStyle.family()));
    own.setFontPointSize(ownStyle.pointSizeF());
    return own;
}

} // namespace

void StyledTextField::fill(const QString &text)
{
    const QString t = toLineFeeds(text);
    filling_ = true;
    document()->clear();
    QTextCursor cursor(document());
    cursor.setCharFormat(ownFormat(ownStyle_));
    cursor.insertText(t);
    columns_ = false;
    filling_ = false;
}

void StyledTextField::setText(const QString &text)
{
    fill(text);
    alignColumns();
    record_ = styl::fromDocument(*document());
    styled_ = false;
    layout_ = {};
    laidOut_ = false;
}

void StyledTextField::setTextAndStyl(const QString &text, const QByteArray &record,
                                     const BlockLayout &layout)
{
    QList<styl::Run> runs = styl::decode(record, text.size());
    if (!append(text, runs)) {
        fill(text);
        if (runs.isEmpty() || runs.front().start > 0) {
            // Text that no run covers keeps the field's own style.
            const QList<styl::Run> own = styl::decode(styl::fromDocument(*document()), text.size());
            if (!own.isEmpty()) {
                styl::Run first = own.front();
                first.start = 0;
                runs.prepend(first);
            }
        }
        filling_ = true;
        styl::applyToDocument(*document(), styl::encode(runs));
        filling_ = false;
    }
    alignColumns();
    record_ = styl::encode(runs);
    styled_ = true;
    // A merge appends paragraphs that take the last one's format: applied after every text.
    filling_ = true;
    applyBlockLayout(*document(), layout, laidOut_);
    filling_ = false;
    layout_ = layout;
    laidOut_ = !layout.isEmpty();
}

// A merge sets the field's own text again with the block after it, in the same runs and more:
// then only the block is added, and the field ends as a whole new fill would leave it.
bool StyledTextField::append(const QString &text, const QList<styl::Run> &runs)
{
    if (!styled_ || record_.isEmpty() || runs.isEmpty() || runs.front().start != 0)
        return false;
    QTextDocument &doc = *document();
    const qsizetype held = doc.characterCount() - 1;
    const QString lineFeeds = toLineFeeds(text);
    // Characters a fill makes into something else than themselves.
    for (const QChar c : {QChar(0xFDD0), QChar(0xFDD1), QChar(QChar::ParagraphSeparator)})
        if (lineFeeds.contains(c))
            return false;
    QString raw = lineFeeds;
    raw.replace(QChar('\n'), QChar(QChar::ParagraphSeparator));
    const QString heldText = doc.toRawText();
    if (heldText.size() != held || raw.size() < held || QStringView(raw).left(held) != heldText)
        return false;
    // The held text must keep the runs it has: those a fill would give it.
    const auto before = [held](const QList<styl::Run> &all) {
        QList<styl::Run> some;
        for (const styl::Run &r : all)
            if (r.start < held)
                some.append(r);
        return some;
    };
    const QByteArray record = styl::encode(runs);
    if (before(styl::decode(record, raw.size())) != before(styl::decode(record_, held)))
        return false;
    filling_ = true;
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lineFeeds.mid(held), ownFormat(ownStyle_));
    styl::applyToDocument(doc, record, held);
    filling_ = false;
    return true;
}

} // namespace platform

// The resolution of the font sizes that a document's tab stops are measured in: the screen's
// by Qt's own rule. Qt exports it; no public call gives it.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace platform {

namespace {

// Text is measured where it prints: at the printer's resolution (QPrinter::HighResolution),
// where fonts take sizes closer to their own than at the screen's whole pixels.
constexpr int kPrinterDpi = 1200;

// The widths of pieces of a document's text in the fonts they are set in, in the units of its
// layout's tab stops; pieces within one paragraph, asked for in the order of the text.
class PieceWidths {
public:
    PieceWidths(const QTextDocument &document, const QString &text)
        : document_(document), text_(text), printer_(1, 1, QImage::Format_ARGB32),
          toStops_(qreal(qt_defaultDpiY()) / kPrinterDpi)
    {
        printer_.setDotsPerMeterX(qRound(kPrinterDpi / 0.0254));
        printer_.setDotsPerMeterY(qRound(kPrinterDpi / 0.0254));
    }

    // The width of [from, to) and a space in the font of the tab at to.
    qreal room(qsizetype from, qsizetype to)
    {
        if (!block_.isValid() || from >= block_.position() + block_.length()) {
            block_ = document_.findBlock(int(from));
            fragment_ = block_.begin();
        }
        qreal width = 0;
        for (; !fragment_.atEnd(); ++fragment_) {
            const QTextFragment f = fragment_.fragment();
            const qsizetype at = qMax<qsizetype>(from, f.position());
            const qsizetype end = qMin<qsizetype>(to, f.position() + f.length());
            if (end > at)
                width += fontOf(f).width(QStringView(text_).sliced(at, end - at));
            // The tab's fragment, where the next cell may start too.
            if (f.position() + f.length() > to)
                return (width + fontOf(f).space) * toStops_;
        }
        return width * toStops_;
    }

private:
    struct Font {
        QFontMetricsF metrics;
        qreal space;
        // The advances of characters that no shaping changes much (before the combining
        // marks): a table's cells are measured letter by letter, where shaping each cell
        // would cost more than printing it. Kerning and ligatures only narrow them.
        std::array<qreal, 0x300> advances;

        explicit Font(const QFontMetricsF &m) : metrics(m), space(m.horizontalAdvance(QChar(' ')))
        {
            advances.fill(-1);
        }

        qreal width(QStringView piece)
        {
            qreal sum = 0;
            for (const QChar c : piece) {
                if (c.unicode() >= advances.size())
                    return metrics.horizontalAdvance(piece.toString());
                qreal &a = advances[c.unicode()];
                if (a < 0)
                    a = metrics.horizontalAdvance(c);
                sum += a;
            }
            return sum;
        }
    };

    Font &fontOf(const QTextFragment &fragment)
    {
        std::unique_ptr<Font> &font = fonts_[fragment.charFormatIndex()];
        if (!font)
            font = std::make_unique<Font>(QFontMetricsF(
                fragment.charFormat().font().resolve(document_.defaultFont()), &printer_));
        return *font;
    }

    const QTextDocument &document_;
    const QString &text_;
    QImage printer_;
    const qreal toStops_;
    QTextBlock block_;
    QTextBlock::iterator fragment_;
    std::unordered_map<int, std::unique_ptr<Font>> fonts_;
};

} // namespace

// Tab-separated lines print in columns: their paragraphs' tab stops are where the columns
// start, measured in the cells' own fonts.
void StyledTextField::alignColumns()
{
    QTextDocument &doc = *document();
    const QString text = doc.toRawText();
    if (!columns_ && !text.contains(QChar('\t')))
        return;
    PieceWidths widths(doc, text);
    const QList<TabColumns> groups =
        tabColumns(text, doc.defaultTextOption().tabStopDistance(),
                   [&widths](qsizetype from, qsizetype to) { return widths.room(from, to); });
    filling_ = true;
    QTextCursor cursor(&doc);
    auto group = groups.cbegin();
    int line = -1;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        ++line;
        if (group != groups.cend() && line == group->firstLine) {
            QList<QTextOption::Tab> stops;
            for (const qreal x : group->stops)
                stops.append(QTextOption::Tab(x, QTextOption::LeftTab));
            // The group's paragraphs at once: one change of the document, not one a line.
            QTextBlock last = b;
            bool same = b.blockFormat().tabPositions() == stops;
            for (int i = 1; i < group->lines; ++i) {
                last = last.next();
                same = same && last.blockFormat().tabPositions() == stops;
            }
            if (!same) {
                cursor.setPosition(b.position());
                cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
                QTextBlockFormat format;
                format.setTabPositions(stops);
                cursor.mergeBlockFormat(format);
            }
            b = last;
            line += int(group->lines) - 1;
            ++group;
        } else if (b.blockFormat().hasProperty(QTextFormat::TabPositions)) {
            QTextBlockFormat format = b.blockFormat();
            format.clearProperty(QTextFormat::TabPositions);
            cursor.setPosition(b.position());
            cursor.setBlockFormat(format);
        }
    }
    columns_ = !groups.isEmpty();
    filling_ = false;
}

} // namespace platform
