// "Print Again": the last printed document, with its styles, stamp or note, once more on the
// fixed page; no copy, so the clipboard and the front program stay as they are.
#include "common/module1.h"
#include "common/printrun.h"
#include "platform/styledtextfield.h"
#include "printing/printcommands.h"
#include "printing/printoutput.h"

void PrintCommands::PrintAgain()
{
    if (printRun->ignored() || !Module1::LastPrinted)
        return;
    const PrintScope underWay(*printRun);
    // Composed where every print composes, from what was kept.
    EditField1->setTextAndStyl(Module1::LastPrinted->text, Module1::LastPrinted->styl,
                               Module1::LastPrinted->layout);
    PrintDirect(*EditField1);
}
