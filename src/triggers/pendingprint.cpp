#include "triggers/pendingprint.h"

#include "shell/tapsel.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

bool PrintWaiting()
{
    if (!Tapsel::exists())
        return false;
    const Tapsel &p = Tapsel::instance();
    const platform::Timer *stages[] = {p.PrintNoStampTimer1, p.PrintNoStampTimer2,
                                       p.PrintMultipleCopiesNoStampTimer1,
                                       p.PrintMultipleCopiesNoStampTimer2};
    for (const platform::Timer *t : stages)
        if (t->Mode() != 0)
            return true;
    return false;
}

bool PrintPending()
{
    if (PrintWaiting() || QApplication::activeModalWidget() != nullptr)
        return true;
    // Qt's Page Setup and Print dialogs are shown before they run, which leaves them off the
    // modal stack: while one is open, its print still holds the user's clipboard aside.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && qobject_cast<const QDialog *>(w) != nullptr;
    });
}
