// Terminal emulators by the names their windows carry (X11 class, Wayland app id): a Ctrl+C
// posted to one interrupts the program running in it.
#pragma once

#include <QStringList>

namespace platform::desktop {

bool isTerminal(const QStringList &names);

// A native Wayland program in front, by its app id and process (0 when not known): whether the
// copy must come from what is selected (the primary selection) rather than a posted Ctrl+C.
// So for a terminal, known by name or by a process holding a pseudo-terminal's master, and
// for a program that cannot be told.
bool copyFromPrimary(const QString &appId, qint64 pid);

} // namespace platform::desktop
