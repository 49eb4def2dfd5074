// Terminal emulators by the names their windows carry (X11 class, Wayland app id): a Ctrl+C
// posted to one interrupts the program running in it.
#pragma once

#include <QStringList>

namespace platform::desktop {

bool isTerminal(const QStringList &names);

} // namespace platform::desktop
