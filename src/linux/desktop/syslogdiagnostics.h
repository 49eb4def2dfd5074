// The platform's own warnings (no tray, display gone, ...): to the system log under the
// ident "Tapsel" and to standard error, whether or not Tapsel's debug output is on.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform::desktop {

void platformWarning(const QString &text);

// Another program's bytes (a target's name, a window's class) fit to be quoted in a log line:
// decoded as UTF-8, control and formatting characters shown as '?', and cut after maxChars.
QString quoted(QByteArrayView bytes, qsizetype maxChars = 60);

} // namespace platform::desktop
