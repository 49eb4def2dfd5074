/*
 * Decides whether the running Tapsel can take a command-line event now, and carries one out
 * through the objects the hot key, tray menu and menu bar use. Refusal holds back the print events
 * while palettePrintRun() reports ignored(), and print-again until Module1::LastPrinted is set.
 * Perform matches the id against each known event in turn and returns true once it has acted. Page
 * setup, print dialog, stamp and note also check ignored() themselves and then do nothing while
 * still returning true.
 */
#include "shell/commandevents.h"

#include "common/module1.h"
#include "common/util.h"
#include "prefs/notifypreference.h"
#include "prefs/preferencefiles.h"
#include "prefs/preferenceswindow.h"
#include "shell/commandline.h"
#include "shell/tapsel.h"
#include "triggers/hotkeywindow.h"
#include "triggers/palettelink.h"

#include <QPushButton>

namespace commandline {

namespace {

// The events that start a print or a preview; notify, preferences and print options are not among
// them, so they pass even during a print.
bool isPrint(const QString &id)
{
    return id == QLatin1String(kPrintEvent) || id == QLatin1String(kPrintPageSetupEvent) ||
           id == QLatin1String(kPrintDialogEvent) || id == QLatin1String(kPreviewEvent) ||
           id == QLatin1String(kPrintAgainEvent) || id == QLatin1String(kPrintStampEvent) ||
           id == QLatin1String(kPrintNoteEvent);
}

} // namespace

QString Refusal(const QString &eventID)
{
    // The clipboard held aside for the print under way must not be put aside over itself.
    if (isPrint(eventID) && palettePrintRun().ignored()) {
        return QStringLiteral("a print is under way; try again when it has finished");
    }
    // LastPrinted is only tested as a truth value.
    if (eventID == QLatin1String(kPrintAgainEvent) && !Module1::LastPrinted)
        return QStringLiteral("nothing was printed yet to print again");
    return {};
}

bool Perform(const QString &eventID)
{
    // Behaves exactly as releasing the global hot key would.
    if (eventID == QLatin1String(kPrintEvent)) {
        HotKeyWindow::instance().GlobalHotKey1_HotKeyReleased(0);
        return true;
    }
    if (eventID == QLatin1String(kPrintPageSetupEvent) ||
        eventID == QLatin1String(kPrintDialogEvent)) {
        // Taken but dropped, so the caller does not treat it as an unknown event.
        if (palettePrintRun().ignored()) {
            return true;
        }
        // The tray's one-shot choice, as its two menu items set it.
        if (eventID == QLatin1String(kPrintPageSetupEvent))
            Module1::DockPageSetUpPref = true;
        else
            Module1::DockPrintDialogPref = true;
        // The one-shot flag must be set before this click, since the click starts the print that
        // reads it.
        Tapsel::instance().PMPrintMultpleCopiesNoStamp->click();
        return true;
    }
    if (eventID == QLatin1String(kPrintStampEvent) || eventID == QLatin1String(kPrintNoteEvent)) {
        if (palettePrintRun().ignored())
            return true;
        Tapsel &palette = Tapsel::instance();
        palette.PrintKeepingClipboard(eventID == QLatin1String(kPrintStampEvent)
                                          ? palette.PMPrintOneCopy
                                          : palette.PrintOneCopyWNote);
        return true;
    }
    if (eventID == QLatin1String(kPrintOptionsEvent)) {
        Prefs::LoadPrintOptions();
        return true;
    }
    if (eventID == QLatin1String(kPreviewEvent) || eventID == QLatin1String(kPrintAgainEvent)) {
        const PaletteLink &link = paletteLink();
        const std::function<void()> &command =
            eventID == QLatin1String(kPreviewEvent) ? link.previewSelection : link.printAgain;
        if (command)
            command();
        return true;
    }
    if (eventID == QLatin1String(kNotifyOnEvent) || eventID == QLatin1String(kNotifyOffEvent)) {
        Prefs::SetNotifyAfterPrinting(eventID == QLatin1String(kNotifyOnEvent));
        return true;
    }
    if (eventID == QLatin1String(kPreferencesEvent)) {
        PreferencesWindow::showWindow();
        return true;
    }
    // Any other id, kQuitEvent included, is left to the caller.
    return false;
}

} // namespace commandline
