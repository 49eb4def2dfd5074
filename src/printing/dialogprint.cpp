// The multiple-copies "No Stamp" command: the one-copy sequence, printed through the
// dialogs that the preferences and the Dock's one-shot choices ask for.
#include "common/module1.h"
#include "common/printrun.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "printing/composition.h"
#include "printing/messages.h"
#include "printing/printcommands.h"
#include "printing/printoutput.h"

#include <QScopeGuard>

using namespace platform;

void PrintCommands::PMPrintMultpleCopiesNoStamp_Action()
{
    if (BeginNoStampRun())
        PrintMultipleCopiesNoStampTimer1->setMode(1);
}

void PrintCommands::PrintMultipleCopiesNoStampTimer1_Action()
{
    RequestCopy(*PrintMultipleCopiesNoStampTimer2);
}

void PrintCommands::PrintThroughPrintDialog(platform::StyledTextField &field)
{
    print().setJobName(JobName(Module1::FrontMostApp));
    auto context = print().printDialog(nullptr);
    if (!context) {
        NotifyNoPrinter();
        return;
    }
    PrintOnPage(field, *context);
}

void PrintCommands::PrintMultipleCopiesNoStampTimer2_Action()
{
    if (!printRun->noStamp)
        return;
    const quint64 run = printRun->run;
    // The run lasts through the dialogs: nothing else may compose in the fields meanwhile.
    const auto end = qScopeGuard([this, run] {
        if (RunUnderWay(run))
            EndNoStampRun();
    });
    if (WarnUnlessPrintable(Messages::kNoTextSelected, false))
        return;
    if (!TakeCopyAsDocument(run)) // the user's clipboard is back before any dialog
        return;
    Processes &p = processes();
    p.BringProcessFront();
    MergeStyleRuns(*EditField1, *EditField2);
    if (!RunUnderWay(run)) // quit while merging
        return;
    if (Module1::DockPageSetUpPref || (Module1::ViewPageSetUp && !Module1::DockPrintDialogPref)) {
        auto setup = print().newPageSetup(); // fresh for every run
        PrintThroughDialogs(*EditField1, *setup);
    } else {
        // The Print dialog alone; also when no flag asks for any dialog any more (the
        // preferences changed while the command waited): the user started a print with dialogs.
        PrintThroughPrintDialog(*EditField1);
    }
    Module1::DockPageSetUpPref = false;
    Module1::DockPrintDialogPref = false;
    p.SetProcessWithCreatorFront(Module1::FrontMostApp);
}
