// The layout of copied text's paragraphs, taken from the structure of the rich text offered
// with it, as runs.h takes its styles: list markers and indents, the space the browsers show
// between blocks, raised and lowered characters. The plain text lacks them (browsers write
// neither markers nor margins into it); the printed text stays the plain text.
#pragma once

#include "platform/blocklayout.h"
#include "richtext/html.h"

#include <QString>

namespace richtext {

// The layout of plainText's paragraphs (CR line breaks) from the HTML offered with it; empty
// when the rich text gives none, or is not this text (as stylesFor finds it).
platform::BlockLayout blockLayoutFor(const QString &plainText, const QString &richText);

// The same for rich text already read, and lined up with plainText (matchOf).
platform::BlockLayout blockLayoutFor(const QString &plainText, const StyledText &rich,
                                     const QList<qsizetype> &match);

} // namespace richtext
