// Starting Tapsel at login, for this user only: an entry in $XDG_CONFIG_HOME/autostart that
// desktops following the XDG autostart rules start, late enough for the tray to be there.
#pragma once

#include <QString>

namespace platform::linux_x11 {

// Where this user's autostart entry for Tapsel lives.
QString autostartEntryPath();
// Whether that entry is there and not switched off.
bool autostartEnabled();
// Writes the entry (starting the executable this process runs) or removes it; false with the
// reason when that failed.
bool setAutostart(bool on, QString *error = nullptr);
// The entry's text for an executable.
QByteArray autostartEntry(const QString &executable);

} // namespace platform::linux_x11
