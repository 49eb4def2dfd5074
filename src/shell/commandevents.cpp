#include "shell/commandevents.h"

#include "common/module1.h"
#include "common/util.h"
#include "prefs/preferenceswindow.h"
#include "shell/commandline.h"
#include "shell/tapsel.h"
#include "triggers/hotkeywindow.h"
#include "triggers/palettelink.h"

#include <QPushButton>

namespace commandline {

namespace {

bool isPrint(const QString &id)
{
    return id == QLatin1String(kPrintEvent) || id == QLatin1String(kPrintPageSetupEvent) ||
           id == QLatin1String(kPrintDialogEvent);
}

} // namespace

QString Refusal(const QString &eventID)
{
    // The clipboard held aside for the print under way must not be put aside over itself.
    if (isPrint(eventID) && palettePrintRun().ignored()) {
        return QStringLiteral("a print is under way; try again when it has finished");
    }
    return {};
}

bool Perform(const QString &eventID)
{
    if (eventID == QLatin1String(kPrintEvent)) {
        HotKeyWindow::instance().GlobalHotKey1_HotKeyReleased(0);
        return true;
    }
    if (eventID == QLatin1String(kPrintPageSetupEvent) ||
        eventID == QLatin1String(kPrintDialogEvent)) {
        if (palettePrintRun().ignored()) {
            return true;
        }
        // The tray's one-shot choice, as its two menu items set it.
        if (eventID == QLatin1String(kPrintPageSetupEvent))
            Module1::DockPageSetUpPref = true;
        else
            Module1::DockPrintDialogPref = true;
        Tapsel::instance().PMPrintMultpleCopiesNoStamp->click();
        return true;
    }
    if (eventID == QLatin1String(kPreferencesEvent)) {
        PreferencesWindow::showWindow();
        return true;
    }
    return false;
}

} // namespace commandline
