// The palette window's fields that the print commands use, handed in by the window, and the
// palette's print handlers working on them.
#pragma once

#include "platform/clipboard.h"

#include <QtGlobal>
#include <optional>

class QString;
struct PrintRun;
class QWidget;

namespace platform {
class StyledTextField;
class Timer;
class WASTEfield;
} // namespace platform

struct PaletteFields {
    QWidget *window = nullptr; // hidden after a warning
    platform::StyledTextField *EditField1 = nullptr;
    platform::StyledTextField *EditField2 = nullptr;
    platform::WASTEfield *saveoldClipboardWASTEfield = nullptr;
    platform::WASTEfield *SaveLastJobWASTEfield = nullptr;
    platform::Timer *PrintNoStampTimer1 = nullptr;
    platform::Timer *PrintNoStampTimer2 = nullptr;
    platform::Timer *PrintMultipleCopiesNoStampTimer1 = nullptr;
    platform::Timer *PrintMultipleCopiesNoStampTimer2 = nullptr;
    PrintRun *printRun = nullptr; // the palette's one print at a time
};

class PrintCommands : public PaletteFields {
public:
    explicit PrintCommands(const PaletteFields &fields) : PaletteFields(fields) {}

    // The timer-driven commands' shared steps. The user's clipboard goes aside (one at a time)
    // and the clipboard is emptied; it comes back unless another program has set the
    // clipboard since it was last Tapsel's doing, and the field is empty afterwards.
    // Saved: put aside and emptied; Left: nothing worth saving, left as it is; Incomplete: the
    // clipboard could not be read whole, left as it is; Ended: the run ended meanwhile (a quit),
    // the clipboard as it was.
    enum class Save { Saved, Left, Incomplete, Ended };
    Save SaveUserClipboard();
    void RestoreSavedClipboard();

    // Quit or a lost display: the timer-driven print ends where it is, the clipboard back.
    void AbandonPrint();

    // One-copy "No Stamp": save the clipboard, copy, print at once, restore.
    void PMPrintOneCopyNoStamp_Action();
    // The same copy, its pages shown in a preview window instead of printed at once.
    void PreviewYourSelection();
    void PrintNoStampTimer1_Action();
    void PrintNoStampTimer2_Action();
    // Multiple-copies "No Stamp": the same through the dialogs the flags choose.
    void PMPrintMultpleCopiesNoStamp_Action();
    void PrintMultipleCopiesNoStampTimer1_Action();
    void PrintMultipleCopiesNoStampTimer2_Action();
    void PrintThroughPrintDialog(platform::StyledTextField &field);
    // Stamped commands.
    void PMPrintOneCopy_Action();
    void PMPrintMultipleCopies_Action();
    // The document last printed, printed again at once; the clipboard and the front
    // program are left alone. Nothing when nothing was printed in this run.
    void PrintAgain();

private:
    // Timer 1 of both timer-driven commands; arms the given timer 2.
    void RequestCopy(platform::Timer &next);
    // Timer 2 of both: the three warnings, in their order; true when one was given.
    bool WarnUnlessPrintable(const QString &noSelection, bool frontAgainOnNoText);
    // Waits a little longer for a copy that has not landed yet; false when the run ended
    // meanwhile.
    bool AwaitLateCopy();
    // The copy read raw (or the selection the run prints instead), the user's clipboard given
    // back; then, unless a quit ended the run meanwhile (false), the copied text and runs into
    // the document field and an empty block field.
    bool TakeCopyAsDocument(quint64 run);
    // The timer-driven run: begun by a button unless a print is under way, ended by its last
    // step, a refusal, a quit or a lost display.
    bool BeginNoStampRun();
    void EndNoStampRun();
    bool RunUnderWay(quint64 run) const;

    // The clipboard's change count when it last held what Tapsel put there or asked for.
    std::optional<quint64> ourClipboard_;
    // Whether the clipboard was taken (emptied) for the run, so that there is one to give back.
    bool claimed_ = false;
    // The clipboard's change count just before the Copy keystroke went out.
    std::optional<quint64> beforeCopy_;
    // The one-copy run under way ends in the preview window.
    bool preview_ = false;
    // The clipboard could not be put aside whole: the run prints what was selected when it
    // began, without a Copy keystroke, and leaves the clipboard alone.
    std::optional<platform::CopiedText> selectionInstead_;
};
