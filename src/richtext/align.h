// Where each character of the plain text stands in the rich text: programs write line breaks,
// blank lines, list markers and non-breaking spaces differently in the two.
#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace richtext {

// Characters that never take part in the alignment: programs add, drop and swap them.
bool ignorable(char16_t c);

bool isBreak(char16_t c);

// For each character of plain, the index of the same character in rich, or -1 for white
// space and for characters rich does not have. Matches keep their order. Near-linear: it
// looks a bounded distance ahead where the texts differ.
QList<qsizetype> align(QStringView plain, QStringView rich);

// Whether the rich text tells the plain text, by align's match: at least half of the plain
// text's visible characters find their counterpart.
bool tellsPlainText(QStringView plain, const QList<qsizetype> &match);

// align's match of plain in rich when the rich text tells the plain text; nullopt otherwise
// (or when either is empty).
std::optional<QList<qsizetype>> matchOf(QStringView plain, QStringView rich);

} // namespace richtext
