// The style runs of copied text, taken from the rich text (HTML, or Qt's rich text, which is
// HTML too) that the program offered along with it. The printed text is always the plain
// text; the rich text only lends its styles, character by character, by aligning its text
// with the plain text: programs write line breaks, blank lines, list markers and
// non-breaking spaces differently in the two.
#pragma once

#include "platform/styl.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

namespace platform::richtext {

// The style of one element's text, resolved against the elements around it.
struct TextStyle {
    float points = 12; // font size
    int weight = 400;  // CSS weight, 100 to 900
    bool italic = false;
    bool underline = false;
    QRgb color = 0xff000000; // as written, alpha included
    qint16 family = 0;       // a "styl" family number; 0 is the document's own
    bool operator==(const TextStyle &) const = default;
};

size_t qHash(const TextStyle &style, size_t seed = 0);

// Rich text read as text with a style for each character.
struct StyledText {
    QString text;
    QList<qint32> styleOf;   // one entry per character of text: an index into styles
    QList<TextStyle> styles; // styles[0] is the document's own
};

// The "styl" record for plainText (CR line breaks) from the rich text offered with it; empty
// when the rich text holds no text, or not this text (when fewer than half of the plain
// text's visible characters find their counterpart).
// ownFamily, a CSS family list, is the document's own family where the rich text leaves it
// out (LibreOffice's, see rtfDefaultFamily).
QByteArray stylesFor(const QString &plainText, const QString &richText,
                     const QString &ownFamily = {});

StyledText parseHtml(const QString &html, const QString &ownFamily = {});

// Whether LibreOffice wrote this HTML. Its HTML leaves the document's own font family out;
// the RTF it offers along with it names it.
bool fromLibreOffice(QStringView html);

// The default font of an RTF document (\deffN and its entry in the font table) as a CSS
// family list, its kind as the generic family: "\"Liberation Serif\", serif". Empty when the
// RTF does not say.
QString rtfDefaultFamily(QByteArrayView rtf);

// For each character of plain, the index of the same character in rich, or -1 for white
// space and for characters rich does not have. Matches keep their order. Near-linear: it
// looks a bounded distance ahead where the texts differ.
QList<qsizetype> align(QStringView plain, QStringView rich);

// A CSS colour in any form browsers write (names, #rgb, #rrggbb, #rgba, rgb(), rgba(),
// hsl(), hsla()); invalid when not understood.
QColor cssColor(QStringView value);

// The colour a page prints in, on white paper without the page's background: text made
// light for a dark page is darkened, as browsers do when they print without backgrounds.
QColor printedColor(QRgb color);

} // namespace platform::richtext
