// The style runs of copied text, taken from the rich text (HTML, or Qt's rich text, which is
// HTML too) that the program offered along with it. The printed text is always the plain
// text; the rich text only lends its styles, character by character, by aligning its text
// with the plain text.
#pragma once

#include "platform/blocklayout.h"
#include "platform/clipboard.h"
#include "richtext/html.h"

#include <QByteArray>
#include <QString>

namespace richtext {

// The "styl" record for plainText (CR line breaks) from the rich text offered with it; empty
// when the rich text holds no text, or not this text (when fewer than half of the plain
// text's visible characters find their counterpart).
// ownFamily, a CSS family list, is the document's own family where the rich text leaves it
// out (LibreOffice's, see rtfDefaultFamily).
QByteArray stylesFor(const QString &plainText, const QString &richText,
                     const QString &ownFamily = {});

// The same for rich text already read, and lined up with plainText (matchOf).
QByteArray stylesFor(const QString &plainText, const StyledText &rich,
                     const QList<qsizetype> &match);

// The copy's rich text of type mime, empty when it has none.
QByteArray richOf(const platform::CopiedText &copy, QLatin1StringView mime);

// How a copy looks beyond its plain text: the "styl" record from the first of its HTML, RTF
// and Qt's rich text whose text is the plain text (LibreOffice's HTML gets the document's own
// family from its RTF), and the paragraphs' layout from the first of its HTML and Qt's rich
// text that gives one.
struct CopyLooks {
    QByteArray styl;
    platform::BlockLayout layout;
};
CopyLooks looksFor(const platform::CopiedText &copy);

// The "styl" record alone.
QByteArray stylesFor(const platform::CopiedText &copy);

} // namespace richtext
