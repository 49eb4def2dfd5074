/*
 * Reads and writes the clipboard's text through whichever Clipboard answers(): reads pick a text
 * format by a fixed order of preference and turn its line breaks into CRs, and writes offer a
 * single plain-text format with LF breaks. copiedText() adds the raw bytes of each rich format on
 * offer, for the print's styles to be derived from.
 */
#include "platform/clipboard.h"

#include "platform/linebreaks.h"
#include "platform/outsidetext.h"

#include <algorithm>

namespace platform {

const QStringList &textTypes()
{
    // Order of preference for reading text: the first of these that the clipboard offers and that
    // can be read wins.
    static const QStringList types{QStringLiteral("text/plain;charset=utf-8"),
                                   QStringLiteral("UTF8_STRING"), QString::fromLatin1(kTextMime),
                                   QStringLiteral("TEXT"), QStringLiteral("STRING")};
    return types;
}

namespace {

bool isText(const QString &mime)
{
    // Any "text/plain" with parameters counts too, such as "text/plain;charset=iso-8859-1".
    return textTypes().contains(mime) ||
           mime.startsWith(QLatin1String(kTextMime) + QLatin1Char(';'), Qt::CaseInsensitive);
}

QString withCarriageReturns(QString text)
{
    // Some owners end their text with NUL characters, which would otherwise print.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return toCarriageReturns(text);
}

// The formats whose text the print's styles come from, tried in this order.
const QStringList &richTypes()
{
    static const QStringList types{QStringLiteral("text/html"), QStringLiteral("text/rtf"),
                                   QStringLiteral("application/x-qt-richtext")};
    return types;
}

// Matches case-insensitively but returns the clipboard's own spelling, so that readFormat asks for
// exactly the name on offer; empty when not offered.
QString offered(const QStringList &formats, const QString &mime)
{
    for (const QString &f : formats)
        if (f.compare(mime, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

QString textOf(Clipboard &side, const QStringList &formats)
{
    // With "TEXT" and "text/plain;charset=UTF-8" on offer, the first type matches the second name
    // and its bytes are read as UTF-8; a format that is offered but cannot be read falls through
    // to the next type.
    for (const QString &type : textTypes()) {
        const QString name = offered(formats, type);
        if (name.isEmpty())
            continue;
        if (const auto bytes = side.readFormat(name))
            return withCarriageReturns(type == QLatin1String("STRING") ? QString::fromLatin1(*bytes)
                                                                       : fromUtf8OrLatin1(*bytes));
    }
    return {};
}

} // namespace

ClipboardContents Clipboard::textFormats(const QString &text)
{
    return {{QString::fromLatin1(kTextMime), text.toUtf8()}};
}

bool Clipboard::hasText()
{
    const QStringList all = answering().formats();
    return std::any_of(all.begin(), all.end(), isText);
}

bool Clipboard::hasPicture()
{
    const QStringList all = answering().formats();
    return std::any_of(all.begin(), all.end(), [](const QString &f) {
        return f.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
    });
}

QString Clipboard::text()
{
    Clipboard &side = answering();
    return textOf(side, side.formats());
}

void Clipboard::setText(const QString &text)
{
    Clipboard &side = answering();
    // The text leaves with LF breaks, and every format that was there before is replaced.
    side.setContents(side.textFormats(toLineFeeds(text)));
}

CopiedText Clipboard::copiedText()
{
    Clipboard &side = answering();
    const QStringList formats = side.formats();
    CopiedText copy;
    copy.text = textOf(side, formats);
    // Each rich format is stored under its lowercase type name from richTypes(), whatever spelling
    // the clipboard used, and in richTypes() order.
    for (const QString &type : richTypes()) {
        const QString name = offered(formats, type);
        if (name.isEmpty())
            continue;
        if (auto bytes = side.readFormat(name))
            copy.rich.append({type, std::move(*bytes)});
    }
    return copy;
}

} // namespace platform
