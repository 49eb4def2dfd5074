// The palette window: hosts the print commands as push buttons, the hidden fields in which
// every document is composed and the user's clipboard is kept, and the commands' timers.
// It hides itself when it opens; the triggers push its buttons from code.
#pragma once

#include "common/printrun.h"
#include "common/singleinstance.h"
#include "printing/printcommands.h"
#include "shell/timers.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QFrame;

namespace platform {
class GlobalHotKey;
class StyledTextField;
class WASTEfield;
} // namespace platform

class Tapsel : public QWidget {
    Q_OBJECT
public:
    // The one palette, made on first reference.
    static Tapsel &instance();
    static bool exists();
    static void destroy();

    platform::StyledTextField *EditField1;
    platform::StyledTextField *EditField2;
    QLabel *PrintOneLabel;
    QLabel *PrintMultipleCopiesLabel;
    QLabel *PMGraphic;
    QFrame *Separator1;
    QPushButton *PMPrintOneCopy;
    QPushButton *PrintOneCopyWNote;
    QPushButton *PMPrintOneCopyNoStamp;
    QPushButton *PMPrintMultpleCopiesNoStamp; // "Multple": the design's spelling, kept
    QPushButton *PMPrintMultipleCopies;
    QPushButton *PrintMultipleCopiesWNote;
    QPushButton *PreferencesPushButton;
    platform::GlobalHotKey *GlobalHotKey1;
    timers::PrintNoStampTimer1 *PrintNoStampTimer1;
    timers::PrintNoStampTimer2 *PrintNoStampTimer2;
    platform::WASTEfield *saveoldClipboardWASTEfield;
    platform::WASTEfield *SaveLastJobWASTEfield;
    timers::SetHotKeyTimer *SetHotKeyTimer;
    timers::PrintMultipleCopiesNoStampTimer1 *PrintMultipleCopiesNoStampTimer1;
    timers::PrintMultipleCopiesNoStampTimer2 *PrintMultipleCopiesNoStampTimer2;

    // The menu bar's items, looked up by name.
    QAction *FilePreferences() const;
    QAction *FileQuit() const;
    QAction *EditUndo() const;
    QAction *UntitledMenu1() const;
    QAction *EditCut() const;
    QAction *EditCopy() const;
    QAction *EditPaste() const;
    QAction *EditClear() const;
    QAction *AboutTapsel() const;

    // The timer-driven commands' shared steps. The user's clipboard goes aside (one at a time)
    // and the clipboard is emptied; it comes back unless another program has set the
    // clipboard since it was last Tapsel's doing, and the field is empty afterwards.
    void SaveUserClipboard();
    void RestoreSavedClipboard();

    // The palette's one print at a time.
    const PrintRun &printRun() const { return printRun_; }
    // Pushes a stamped or note button for a print that gives the user's clipboard back.
    void PrintKeepingClipboard(QPushButton *button);
    // Quit or a lost display: the timer-driven print ends where it is, the clipboard back.
    void AbandonPrint();

    // One-copy "No Stamp": save the clipboard, copy, print at once, restore.
    void PMPrintOneCopyNoStamp_Action();
    void PrintNoStampTimer1_Action();
    void PrintNoStampTimer2_Action();
    // Multiple-copies "No Stamp": the same through the dialogs the flags choose.
    void PMPrintMultpleCopiesNoStamp_Action();
    void PrintMultipleCopiesNoStampTimer1_Action();
    void PrintMultipleCopiesNoStampTimer2_Action();
    // Stamped commands.
    void PMPrintOneCopy_Action();
    void PMPrintMultipleCopies_Action();
    // Note commands: open the note window.
    void PrintOneCopyWNote_Action();
    void PrintMultipleCopiesWNote_Action();
    void PreferencesPushButton_Action();
    void SetHotKeyTimer_Action() {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class SingleInstance<Tapsel, OnClose::Hide>;
    Tapsel();
    void Layout();
    void CreateControls();
    void Open();
    // The fields the print commands and the note window use.
    PaletteFields Fields();
    PrintRun printRun_;
    // The handlers of the print commands (printing/), on this window's fields.
    std::unique_ptr<PrintCommands> commands_;
};
