// Starting Tapsel at login, for this user only: an entry in $XDG_CONFIG_HOME/autostart that
// desktops following the XDG autostart rules start, late enough for the tray to be there.
#pragma once

#include <QAction>
#include <QString>

namespace platform::desktop {

// Where this user's autostart entry for Tapsel lives.
QString autostartEntryPath();
// Whether that entry is there and not switched off.
bool autostartEnabled();
// Writes the entry (starting the executable this process runs) or removes it; false with the
// reason when that failed.
bool setAutostart(bool on, QString *error = nullptr);
// The entry's text for an executable.
QByteArray autostartEntry(const QString &executable);

// The tray menu's checkable "Start at Login": checked while the entry is there; choosing it
// writes or removes the entry.
class StartAtLoginAction : public QAction {
    Q_OBJECT
public:
    explicit StartAtLoginAction(QObject *parent);
    // Follows the entry, which --autostart or the desktop's settings may have changed.
    void refresh();
};

} // namespace platform::desktop
