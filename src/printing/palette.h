// The palette window's fields that the print commands use, handed in by the window, and the
// palette's print handlers working on them.
#pragma once

class QString;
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
};

class PrintCommands : public PaletteFields {
public:
    explicit PrintCommands(const PaletteFields &fields) : PaletteFields(fields) {}

    // The timer-driven commands' shared steps.
    void SaveUserClipboard();
    void RestoreSavedClipboard();

    // One-copy "No Stamp": save the clipboard, copy, print at once, restore.
    void PMPrintOneCopyNoStamp_Action();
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

private:
    // Timer 1 of both timer-driven commands; arms the given timer 2.
    void RequestCopy(platform::Timer &next);
    // Timer 2 of both: the three warnings, in their order; true when one was given.
    bool WarnUnlessPrintable(const QString &noSelection, bool frontAgainOnNoText);
    // The copied text and runs into the document field, an empty block field.
    void TakeCopyAsDocument();
};
