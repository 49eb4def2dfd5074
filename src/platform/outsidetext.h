// Text that comes from another program (a clipboard type's name, a window's class) on its way
// into a log line or a print job's name: the one rule for what may not pass.
#pragma once

#include <QString>

namespace platform {

// Control characters (C0, DEL, C1), invisible formatting (bidirectional overrides and the
// like) and line or paragraph separators: what could forge, hide or break a line.
bool isHiddenCharacter(QChar c);

// The text with each hidden character replaced.
QString withHiddenShown(QStringView text, QChar replacement = QLatin1Char('?'));

// Text bytes in UTF-8, or in Latin-1 where they are not valid UTF-8.
QString fromUtf8OrLatin1(QByteArrayView bytes);

} // namespace platform
