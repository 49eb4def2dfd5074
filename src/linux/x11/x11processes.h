// Parts of the X11 processes service that tests reach directly.
#pragma once

#include <QtGlobal>

namespace platform::x11 {

// Whether the process holds the master side of a pseudo-terminal (/dev/ptmx among its open
// files), as every terminal emulator does. False for a process that cannot be looked at.
bool holdsPseudoTerminalMaster(qint64 pid);

} // namespace platform::x11
