#include "platform/styledtextfield.h"

#include "platform/linebreaks.h"
#include "platform/styl.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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
    filling_ = false;
}

void StyledTextField::setText(const QString &text)
{
    fill(text);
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
