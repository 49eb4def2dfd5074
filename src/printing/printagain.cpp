// "Print Again": the last printed document, with its styles, stamp or note, once more on the
// fixed page; no copy, so the clipboard and the front program stay as they are.
#include "common/module1.h"
#include "common/printrun.h"
#include "printing/palette.h"
#include "printing/printoutput.h"

#include <QTextDocument>

void PrintCommands::PrintAgain()
{
    if (IgnoredWhilePrinting() || !Module1::LastPrinted)
        return;
    const PrintScope underWay(*printRun);
    // Held here: a print meanwhile may replace the one kept.
    const std::shared_ptr<const QTextDocument> document = Module1::LastPrinted;
    PrintDirect(*document);
}
