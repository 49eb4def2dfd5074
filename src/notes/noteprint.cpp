// The print with note: pressing "Add Note" copies the recorded application's selection and
// prints it followed by the note and the date-and-time stamp.
#include "common/module1.h"
#include "common/printrun.h"
#include "notes/addnotewindow.h"
#include "platform/linebreaks.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "printing/capture.h"
#include "printing/commandclock.h"
#include "printing/composition.h"
#include "printing/messages.h"
#include "printing/printoutput.h"
#include "printing/warningwindow.h"
#include "richtext/runs.h"

#include <QScopeGuard>
#include <memory>
#include <optional>

using namespace platform;

bool AddNoteWindow::AddNoteButton_MouseDown(int, int)
{
    PrintWithNote(Flow::OneCopy);
    return false;
}

bool AddNoteWindow::AddNotePrMultButton_MouseDown(int, int)
{
    PrintWithNote(Flow::Dialogs);
    return false;
}

void AddNoteWindow::PrintWithNote(Flow flow)
{
    // The wait lets events through. A second press meanwhile must not start a second
    // print, and a close meanwhile ("Cancel") only hides the window: it goes once this
    // handler, which runs inside its button, is done.
    if (printing_ || palette_.printRun->ignored())
        return;
    const PrintScope underWay(*palette_.printRun);
    printing_ = true;
    setAttribute(Qt::WA_DeleteOnClose, false);
    const auto done = qScopeGuard([this] {
        printing_ = false;
        setAttribute(Qt::WA_DeleteOnClose, true);
        if (isHidden())
            deleteLater();
    });

    ClipboardAside aside(giveClipboardBack_ ? palette_.saveoldClipboardWASTEfield : nullptr);
    // Not taken without a whole copy of it: what is selected prints instead, without a copy.
    std::optional<CopiedText> selected;
    if (aside.incomplete()) {
        selected = SelectionInsteadOfCopy();
        if (!selected) {
            RefuseClipboardNotHandedOver(Module1::FrontMostApp);
            return;
        }
    }
    Clipboard &cb = clipboard();
    const QDateTime pressTime = CommandClock();
    std::unique_ptr<PageSetup> setup;
    if (flow == Flow::Dialogs)
        setup = print().newPageSetup();
    CaptureWay way;
    way.waitCount = flow == Flow::OneCopy ? 200000 : 100000;
    way.noTextMessage = Messages::kNothingSelected;
    way.toRecordedFront = true;
    if (!selected && !CaptureSelection(way, *palette_.window))
        return;

    Processes &p = processes();
    const PaletteFields &palette = palette_;
    // The user's clipboard goes back before the rich text is parsed.
    const CopiedText copy = selected ? std::move(*selected) : cb.copiedText();
    cb.close();
    aside.giveBack();
    const richtext::CopyLooks looks = richtext::looksFor(copy);
    palette.EditField1->setTextAndStyl(copy.text, looks.styl, looks.layout);
    const QString note = platform::toCarriageReturns(EditField3->toPlainText());
    palette.EditField2->setText(QStringLiteral("\r\r") + note + StampText(pressTime));
    if (flow == Flow::Dialogs)
        p.BringProcessFront();
    MergeStyleRuns(*palette.EditField1, *palette.EditField2);
    if (flow == Flow::OneCopy)
        PrintDirect(*palette.EditField1);
    else
        PrintThroughDialogs(*palette.EditField1, *setup);
    close();
    if (flow == Flow::Dialogs)
        p.SetProcessWithCreatorFront(Module1::FrontMostApp);
}
