// What the triggers reach of the windows above them: the palette window hands these in when it
// is made, so that the triggers need nothing of the shell.
#pragma once

#include <QList>
#include <QPointer>

class QAction;
class QPushButton;

namespace platform {
class Timer;
} // namespace platform

struct PaletteLink {
    QPointer<QPushButton> PMPrintOneCopyNoStamp;
    QPointer<QPushButton> PMPrintMultpleCopiesNoStamp;
    // The timers of the timer-driven prints; one running means a print is under way.
    QList<QPointer<platform::Timer>> printTimers;
    // The menu bar's Quit.
    QPointer<QAction> FileQuit;
};

void SetPaletteLink(const PaletteLink &link);
// Empty pointers until the palette is made, and once it is gone.
const PaletteLink &paletteLink();
