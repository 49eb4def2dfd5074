// The one-copy "No Stamp" command: three handlers chained by two one-second timers, with
// the user's clipboard kept aside until the copy has been read.
#include "common/module1.h"
#include "common/printrun.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "printing/capture.h"
#include "printing/composition.h"
#include "printing/messages.h"
#include "printing/printcommands.h"
#include "printing/printnotice.h"
#include "printing/printoutput.h"
#include "richtext/runs.h"

#include <QScopeGuard>

#include <utility>

using namespace platform;

PrintCommands::Save PrintCommands::SaveUserClipboard()
{
    Clipboard &cb = clipboard();
    const quint64 run = printRun->run;
    // Read first, every format at once: the read may turn the event loop, and a quit that
    // arrives meanwhile ends the run before anything is claimed.
    saveoldClipboardWASTEfield->setText(QString()); // one clipboard at a time, never joined
    saveoldClipboardWASTEfield->Paste();
    const bool whole = cb.contentsWhole();
    if (!RunUnderWay(run) || !whole) {
        saveoldClipboardWASTEfield->setText(QString());
        return RunUnderWay(run) ? Save::Incomplete : Save::Ended;
    }
    if (!UserClipboardWorthKeeping()) {
        saveoldClipboardWASTEfield->setText(QString());
        return Save::Left;
    }
    // A quit that came while the clipboard was read ends the run here, before anything is
    // claimed.
    framework().yield();
    if (!RunUnderWay(run))
        return Save::Ended;
    const ClipboardContents saved = saveoldClipboardWASTEfield->contents();
    claimed_ = true;
    cb.setText(QString());
    cb.close();
    if (!RunUnderWay(run)) {
        // Ended while the clipboard was being taken: what the quit gave back may have been
        // claimed over since. The user's clipboard goes back once more, for good.
        cb.setContents(saved);
        saveoldClipboardWASTEfield->setText(QString());
        return Save::Ended;
    }
    ourClipboard_ = cb.changeCount();
    return Save::Saved;
}

void PrintCommands::RestoreSavedClipboard()
{
    // Another program set the clipboard since it was last Tapsel's doing (the user copied
    // something meanwhile): that newer clipboard stays.
    const bool newer = ourClipboard_ && clipboard().changeCount() != *ourClipboard_;
    ourClipboard_.reset();
    // Put aside but never taken (a quit came first): the clipboard is the user's as it is.
    const bool claimed = std::exchange(claimed_, false);
    if (!newer && claimed) {
        saveoldClipboardWASTEfield->setSelStart(0);
        saveoldClipboardWASTEfield->setSelLength(int(saveoldClipboardWASTEfield->Text().size()));
        saveoldClipboardWASTEfield->Copy();
    }
    saveoldClipboardWASTEfield->setText(QString());
}

bool PrintCommands::BeginNoStampRun()
{
    if (printRun->ignored())
        return false;
    printRun->noStamp = true;
    ++printRun->run;
    switch (SaveUserClipboard()) {
    case Save::Saved:
    case Save::Left:
        return true;
    case Save::Ended:
        return false;
    case Save::Incomplete:
        break;
    }
    // A copy now would take the clipboard from a program that could not hand it over whole:
    // the user's clipboard would be lost. Nothing is copied, and the clipboard stays its own;
    // what is selected is printed instead, where the desktop keeps it apart.
    const quint64 run = printRun->run;
    std::optional<CopiedText> selected = SelectionInsteadOfCopy();
    if (!RunUnderWay(run)) // a quit while it was read
        return false;
    if (selected) {
        selectionInstead_ = std::move(selected);
        return true;
    }
    EndNoStampRun();
    RefuseClipboardNotHandedOver(processes().GetFrontProcessCreator());
    return false;
}

void PrintCommands::EndNoStampRun()
{
    preview_ = false;
    selectionInstead_.reset();
    RestoreSavedClipboard();
    printRun->noStamp = false;
    ++printRun->run; // whatever of it still waits in a nested event loop finds it over
}

bool PrintCommands::RunUnderWay(quint64 run) const
{
    return printRun->noStamp && printRun->run == run;
}

void PrintCommands::AbandonPrint()
{
    for (platform::Timer *t : {PrintNoStampTimer1, PrintNoStampTimer2,
                               PrintMultipleCopiesNoStampTimer1, PrintMultipleCopiesNoStampTimer2})
        t->setMode(0);
    if (printRun->noStamp)
        EndNoStampRun();
}

void PrintCommands::RequestCopy(platform::Timer &next)
{
    if (!printRun->noStamp)
        return;
    const quint64 run = printRun->run;
    const QString lastJob = SaveLastJobWASTEfield->Text();
    if (!lastJob.isEmpty())
        Module1::SaveOldText = lastJob;
    Processes &p = processes();
    // The user's clipboard is back before the message.
    if (RefuseWhenTapselInFront(p.GetFrontProcessCreator(), [this] { EndNoStampRun(); }))
        return;
    Module1::FrontMostApp = p.GetFrontProcessCreator();
    if (selectionInstead_) { // no copy, and the clipboard is not read again
        next.setMode(1);
        return;
    }
    // Posting may wait for the user to let go of the hot key; a quit meanwhile ends the run.
    const bool posted = PostCopyKeystroke([this, run] {
        if (!RunUnderWay(run))
            return false;
        ourClipboard_.reset(); // from now on the clipboard changes at Tapsel's request
        beforeCopy_ = clipboard().changeCount();
        return true;
    });
    if (!posted)
        return;
    SaveLastJobWASTEfield->setText(QString());
    SaveLastJobWASTEfield->Paste();
    next.setMode(1);
}

void PrintCommands::PMPrintOneCopyNoStamp_Action()
{
    if (BeginNoStampRun())
        PrintNoStampTimer1->setMode(1);
}

void PrintCommands::PreviewYourSelection()
{
    if (!BeginNoStampRun())
        return;
    preview_ = true;
    PrintNoStampTimer1->setMode(1);
}

void PrintCommands::PrintNoStampTimer1_Action() { RequestCopy(*PrintNoStampTimer2); }

bool PrintCommands::AwaitLateCopy()
{
    // A copy can land after the timer's second: on a loaded desktop, or with a compositor
    // between Tapsel and the program. Until about two more seconds have passed, an unchanged
    // clipboard is not yet "nothing selected". About 6 ms of paced yields between looks.
    constexpr long kMostYields = 330000;
    constexpr long kYieldsBetweenLooks = 1000;
    const quint64 run = printRun->run;
    const std::optional<quint64> before = std::exchange(beforeCopy_, std::nullopt);
    for (long n = 0; before && n < kMostYields && clipboard().changeCount() == *before;
         n += kYieldsBetweenLooks) {
        for (long i = 0; i < kYieldsBetweenLooks && RunUnderWay(run); ++i)
            framework().waitYield();
        if (!RunUnderWay(run))
            return false;
    }
    return true;
}

bool PrintCommands::WarnUnlessPrintable(const QString &noSelection, bool frontAgainOnNoText)
{
    if (selectionInstead_) { // text by its making, and no copy to compare with the last job
        SaveLastJobWASTEfield->setText(selectionInstead_->text);
        return false;
    }
    // Ended while waiting (a quit): the clipboard is already back, and nothing is to print.
    if (!AwaitLateCopy())
        return true;
    Clipboard &cb = clipboard();
    Processes &p = processes();
    // What the clipboard holds now is the copy Tapsel asked for; any change after it is not.
    ourClipboard_ = cb.changeCount();
    const bool hasText = cb.hasText();
    const QString text = cb.text();
    // An owner that did not answer looks like no selection; the notification tells them apart.
    if ((!hasText || text.isEmpty()) && cb.ownerDidNotAnswer())
        NotifyNothingPrinted(Notices::kOwnerDidNotAnswer);
    // The last job is this copy, also when it landed after the Copy keystroke was posted (as
    // on Wayland it does): taken at the keystroke, the marker would hold the emptied clipboard.
    SaveLastJobWASTEfield->setText(hasText ? text : QString());
    // Each warning gives the clipboard back before its message, which waits for the user.
    if (hasText && text.isEmpty()) {
        p.BringProcessFront();
        RestoreSavedClipboard();
        framework().beep();
        framework().messageBox(noSelection);
        window->hide();
        p.SetProcessWithCreatorFront(Module1::FrontMostApp);
        return true;
    }
    // Without text there is nothing to compare: that is the no-text outcome below.
    if (hasText && Module1::TextEquals(text, Module1::SaveOldText)) {
        framework().beep();
        p.BringProcessFront();
        RestoreSavedClipboard();
        framework().messageBox(Messages::kSameMaterialTryAgain);
        SaveLastJobWASTEfield->setText(Messages::kSentinel);
        p.SetProcessWithCreatorFront(Module1::FrontMostApp);
        return true;
    }
    if (!hasText) {
        framework().beep();
        p.BringProcessFront();
        RestoreSavedClipboard();
        framework().messageBox(noSelection);
        if (frontAgainOnNoText)
            p.BringProcessFront();
        window->hide();
        return true;
    }
    return false;
}

bool PrintCommands::TakeCopyAsDocument(quint64 run)
{
    Clipboard &cb = clipboard();
    // Only the raw copy is read while the user's clipboard is aside: it goes back before the
    // rich text is parsed (crafted rich text can take long), composed or printed, so a slow,
    // failing or cancelled print never holds it.
    CopiedText copy;
    if (selectionInstead_) {
        copy = std::move(*selectionInstead_);
        selectionInstead_.reset();
    } else {
        copy = cb.copiedText();
        cb.close();
    }
    RestoreSavedClipboard();
    // A quit that came while the copy was read ends the run here, before the parse.
    framework().yield();
    if (!RunUnderWay(run))
        return false;
    const richtext::CopyLooks looks = richtext::looksFor(copy);
    EditField1->setTextAndStyl(copy.text, looks.styl, looks.layout);
    EditField2->setText(QString());
    return true;
}

void PrintCommands::PrintNoStampTimer2_Action()
{
    static const QString noSelection = Messages::kNothingSelected + QStringLiteral("\r\r");
    if (!printRun->noStamp)
        return;
    const quint64 run = printRun->run;
    const auto end = qScopeGuard([this, run] {
        if (RunUnderWay(run))
            EndNoStampRun();
    });
    if (WarnUnlessPrintable(noSelection, true))
        return;
    if (!TakeCopyAsDocument(run))
        return;
    MergeStyleRuns(*EditField1, *EditField2);
    if (!RunUnderWay(run)) // quit while merging
        return;
    if (preview_)
        PreviewDirect(*EditField1);
    else
        PrintDirect(*EditField1);
}
