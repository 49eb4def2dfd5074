// The two "W/Date Stamp" commands: the whole capture inside one handler, then the
// selection printed with the date-and-time stamp after it.
#include "common/module1.h"
#include "common/printrun.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "printing/capture.h"
#include "printing/commandclock.h"
#include "printing/composition.h"
#include "printing/messages.h"
#include "printing/printcommands.h"
#include "printing/printoutput.h"
#include "printing/warningwindow.h"
#include "richtext/runs.h"

#include <memory>
#include <optional>
#include <utility>

using namespace platform;

namespace {

enum class Copies { One, Multiple };

void PrintStamped(const PaletteFields &palette, Copies copies)
{
    const bool giveBack = std::exchange(palette.printRun->giveClipboardBack, false);
    if (palette.printRun->ignored())
        return;
    const PrintScope underWay(*palette.printRun); // through the counted wait and the dialogs
    ClipboardAside aside(giveBack ? palette.saveoldClipboardWASTEfield : nullptr);
    // Not taken without a whole copy of it: what is selected prints instead, without a copy.
    std::optional<CopiedText> selected;
    if (aside.incomplete()) {
        selected = SelectionInsteadOfCopy();
        if (!selected) {
            RefuseClipboardNotHandedOver(processes().GetFrontProcessCreator());
            return;
        }
        Module1::FrontMostApp = processes().GetFrontProcessCreator();
    }
    Clipboard &cb = clipboard();
    const QDateTime commandTime = CommandClock();
    std::unique_ptr<PageSetup> setup;
    if (copies == Copies::Multiple)
        setup = print().newPageSetup();
    CaptureWay way;
    way.noTextMessage =
        copies == Copies::One ? Messages::kNothingSelected : Messages::kNoTextSelected;
    if (!selected && !CaptureSelection(way, *palette.window))
        return;

    Processes &p = processes();
    // The user's clipboard goes back before the rich text is parsed.
    const CopiedText copy = selected ? std::move(*selected) : cb.copiedText();
    cb.close();
    aside.giveBack();
    const richtext::CopyLooks looks = richtext::looksFor(copy);
    palette.EditField1->setTextAndStyl(copy.text, looks.styl, looks.layout);
    palette.EditField2->setText(StampText(commandTime));
    if (copies == Copies::Multiple)
        p.BringProcessFront();
    MergeStyleRuns(*palette.EditField1, *palette.EditField2);
    if (copies == Copies::One) {
        PrintDirect(*palette.EditField1);
    } else {
        PrintThroughDialogs(*palette.EditField1, *setup);
        // Also after a cancelled dialog.
        p.SetProcessWithCreatorFront(Module1::FrontMostApp);
    }
}

} // namespace

void PrintCommands::PMPrintOneCopy_Action() { PrintStamped(*this, Copies::One); }

void PrintCommands::PMPrintMultipleCopies_Action() { PrintStamped(*this, Copies::Multiple); }
