// Emoji that the fonts draw in colour: the printer has no outlines for them, so they are drawn
// as pictures.
#pragma once

#include <QString>

class QRawFont;

namespace platform::cups {

// Whether font has tables of colour glyphs.
bool hasColourTables(const QRawFont &font);

// The installed font that draws emoji in colour, or an empty family.
const QString &colourEmojiFamily();

// Whether c starts an emoji shown in colour, when followed by after.
bool startsColourEmoji(char32_t c, char32_t after);

// What belongs to the emoji before it: selectors, skin tones, keycaps, tags.
bool continuesEmoji(char32_t c);

} // namespace platform::cups
