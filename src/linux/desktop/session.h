// The kind of desktop session Tapsel starts in: X11, or Wayland with or without Xwayland, and
// what works there. Qt is put on its X11 platform in a Wayland session so that the key grab,
// XTest and the X selections reach X11 programs under Xwayland.
#pragma once

#include <QByteArrayList>
#include <QProcessEnvironment>
#include <QString>

namespace platform::desktop {

struct Session {
    bool wayland = false;    // a Wayland compositor runs the desktop
    bool x11Display = false; // an X server (Xwayland in a Wayland session) is reachable
    QString desktop;         // "sway", "KDE", "GNOME", or what XDG_CURRENT_DESKTOP says
};

Session sessionFrom(const QProcessEnvironment &env);

// The arguments for QApplication: argv as given, plus "-platform xcb" in a Wayland session
// with an X display unless the user chose a platform (QT_QPA_PLATFORM or -platform).
QByteArrayList applicationArguments(const QByteArrayList &argv, const Session &session,
                                    const QProcessEnvironment &env);

// What the compositor offers for native Wayland programs.
struct WaylandAbilities {
    bool dataControl = false;     // reads and offers selections without focus
    bool virtualKeyboard = false; // posts Ctrl+C to the focused program
    bool shortcutsPortal = false; // a global shortcut the desktop delivers
};

// The one line logged at start in a Wayland session: what works, and what the user can do
// for native programs. Empty outside Wayland.
QString sessionLine(const Session &session, bool onX11, const WaylandAbilities &abilities);

} // namespace platform::desktop
