// The command line's events in the running Tapsel: whether one can be taken now, and
// carrying it out as the hot key, the tray menu or the menu bar would.
#pragma once

#include <QString>

namespace commandline {

// Why the running Tapsel cannot take this event now; empty when it can.
QString Refusal(const QString &eventID);
// Carries out one of the command line's events; false when it is none of them.
bool Perform(const QString &eventID);

} // namespace commandline
