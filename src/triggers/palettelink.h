// What the triggers reach of the windows above them: the palette window hands these in when it
// is made, so that the triggers need nothing of the shell.
#pragma once

#include "common/printrun.h"

#include <QPointer>
#include <functional>

class QAction;
class QPushButton;

struct PaletteLink {
    QPointer<QPushButton> PMPrintOneCopyNoStamp;
    QPointer<QPushButton> PMPrintMultpleCopiesNoStamp;
    // The palette's one print at a time; nullptr once the palette is gone.
    std::function<const PrintRun *()> printRun;
    // The selection copied as for a quick print and shown in a preview window; the last
    // printed document printed again.
    std::function<void()> previewSelection;
    std::function<void()> printAgain;
    // The stamped print, and the note window for the print with note, both giving the user's
    // clipboard back.
    std::function<void()> printStamped;
    std::function<void()> printWithNote;
    // The menu bar's Quit.
    QPointer<QAction> FileQuit;
};

void SetPaletteLink(const PaletteLink &link);
// Empty pointers until the palette is made, and once it is gone.
const PaletteLink &paletteLink();
// The palette's print run; before the palette is made and once it is gone, one that holds no
// print of its own.
const PrintRun &palettePrintRun();
