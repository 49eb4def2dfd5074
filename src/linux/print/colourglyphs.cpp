#include "linux/print/colourglyphs.h"

#include <QFont>
#include <QFontInfo>
#include <QRawFont>

#include <unicode/uchar.h>

namespace platform::cups {

namespace {

bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(UChar32(c), property); }

} // namespace

// Colour bitmaps (asked by their index, CBLC, which is small), colour layers, or Apple's
// colour bitmaps.
bool hasColourTables(const QRawFont &font)
{
    for (const char *table : {"CBLC", "COLR", "sbix"})
        if (!font.fontTable(table).isEmpty())
            return true;
    return false;
}

// The installed font that draws emoji in colour, or an empty family.
const QString &colourEmojiFamily()
{
    static const QString family = [] {
        for (const QString &name : {QStringLiteral("emoji"), QStringLiteral("Noto Color Emoji")}) {
            QString found = QFontInfo(QFont(name)).family();
            if (hasColourTables(QRawFont::fromFont(QFont(found))))
                return found;
        }
        return QString();
    }();
    return family;
}

// Whether c starts an emoji shown in colour, when followed by after: the characters shown
// as pictures by default, and any emoji asked for as a picture; never one asked for as text.
bool startsColourEmoji(char32_t c, char32_t after)
{
    if (after == 0xFE0E)
        return false;
    if (has(c, UCHAR_EMOJI_PRESENTATION) || has(c, UCHAR_REGIONAL_INDICATOR))
        return true;
    return has(c, UCHAR_EMOJI) && (after == 0xFE0F || has(after, UCHAR_EMOJI_MODIFIER));
}

// What belongs to the emoji before it: selectors, skin tones, keycaps, tags.
bool continuesEmoji(char32_t c)
{
    return c == 0xFE0F || c == 0x20E3 || has(c, UCHAR_EMOJI_MODIFIER) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

} // namespace platform::cups
