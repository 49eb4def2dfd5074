#include "triggers/pendingprint.h"

#include "triggers/palettelink.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

bool PrintPending()
{
    const PaletteLink &link = paletteLink();
    if ((link.printUnderWay && link.printUnderWay()) ||
        QApplication::activeModalWidget() != nullptr)
        return true;
    // Qt's Page Setup and Print dialogs are shown before they run, which leaves them off the
    // modal stack: while one is open, its print still holds the user's clipboard aside.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && qobject_cast<const QDialog *>(w) != nullptr;
    });
}
