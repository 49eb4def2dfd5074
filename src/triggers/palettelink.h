// What the triggers reach of the windows above them: the palette window hands these in when it
// is made, so that the triggers need nothing of the shell.
#pragma once

#include <QPointer>
#include <functional>

class QAction;
class QPushButton;

struct PaletteLink {
    QPointer<QPushButton> PMPrintOneCopyNoStamp;
    QPointer<QPushButton> PMPrintMultpleCopiesNoStamp;
    // The stamped print, and the note window for the print with note, both giving the user's
    // clipboard back.
    std::function<void()> printStamped;
    std::function<void()> printWithNote;
    // Whether one of the palette's prints is under way.
    std::function<bool()> printUnderWay;
    // The menu bar's Quit.
    QPointer<QAction> FileQuit;
};

void SetPaletteLink(const PaletteLink &link);
// Empty pointers until the palette is made, and once it is gone.
const PaletteLink &paletteLink();
