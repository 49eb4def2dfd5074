// The styled-text printer: draws a document's lines block by block at the printer's
// resolution, colour glyphs as pictures.
#pragma once

#include "platform/printservice.h"

#include <memory>

class QTextDocument;

namespace platform::cups {

class QtPageContext;

// The styled-text printer lays its copy of the document out this many characters at a time,
// so that memory stays small and coordinates stay far from the layout's fixed-point limit at
// the printer's resolution, however long the document.
inline constexpr int kLayoutWindowChars = 64 * 1024;

// Whether the next window is laid out on another core while one is drawn: never, for text long
// enough that it pays, or always.
enum class LayOutAhead { Never, ForLongText, Always };

std::unique_ptr<StyledTextPrinter> makeStyledTextPrinter(
    const QTextDocument &document, QtPageContext &context, int columnWidth,
    int windowChars = kLayoutWindowChars, LayOutAhead ahead = LayOutAhead::ForLongText);

} // namespace platform::cups
