// HTML (and Qt's rich text, which is HTML too) read as text with a style for each character.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringView>

namespace richtext {

constexpr qsizetype kMaxRichText = 16 * 1024 * 1024; // characters
constexpr float kListIndent = 30; // points a list indents its items: the browsers' 40 px

// The style of one element's text, resolved against the elements around it.
struct TextStyle {
    float points = 12; // font size
    int weight = 400;  // CSS weight, 100 to 900
    bool italic = false;
    bool underline = false;
    QRgb color = 0xff000000; // as written, alpha included
    qint16 family = 0;       // a "styl" family number; 0 is the document's own
    // The family list is the generic monospace alone, which browsers show at their fixed
    // font's default size (13 px against 16) where no absolute size is given.
    bool monospace = false;
    bool absoluteSize = false; // the size comes from a length, not a keyword or the default
    qint8 shift = 0;           // 1 raised (sup), -1 lowered (sub)
    qint8 listLevel = 0;       // the lists the text stands in, each indenting it
    bool operator==(const TextStyle &) const = default;
};

size_t qHash(const TextStyle &style, size_t seed = 0);

// Where a block (paragraph, heading, list item) starts: the first visible character of its
// text, the space the browsers show above it, margins collapsed, and its list marker.
struct BlockStart {
    qsizetype at = 0;
    float spaceAbove = 0; // points
    QString marker;       // "1.", "\u2022"; empty when none
    bool operator==(const BlockStart &) const = default;
};

// Rich text read as text with a style for each character.
struct StyledText {
    QString text;
    QList<qint32> styleOf;    // one entry per character of text: an index into styles
    QList<TextStyle> styles;  // styles[0] is the document's own
    QList<BlockStart> blocks; // ascending
};

// HTML bytes as programs offer them (UTF-8, UTF-16 with or without a byte order mark, or the
// charset its <meta> names) as text.
QString decodeHtml(QByteArrayView bytes);

// ownFamily, a CSS family list, is the document's own family where the rich text leaves it
// out (LibreOffice's, see rtfDefaultFamily).
StyledText parseHtml(const QString &html, const QString &ownFamily = {});

// Whether LibreOffice wrote this HTML. Its HTML leaves the document's own font family out;
// the RTF it offers along with it names it.
bool fromLibreOffice(QStringView html);

} // namespace richtext
