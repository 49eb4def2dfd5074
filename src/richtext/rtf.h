// RTF read as text with a style for each character, and what LibreOffice's RTF tells that its
// HTML leaves out.
#pragma once

#include "richtext/html.h"

#include <QByteArrayView>
#include <QString>

namespace richtext {

// The default font of an RTF document (\deffN and its entry in the font table) as a CSS
// family list, its kind as the generic family: "\"Liberation Serif\", serif". Empty when the
// RTF does not say.
QString rtfDefaultFamily(QByteArrayView rtf);

// The document's text (paragraphs and cells as line breaks, list labels included, hidden text
// and the other destinations left out) and each character's font, size, face and colour.
StyledText parseRtf(QByteArrayView rtf);

} // namespace richtext
