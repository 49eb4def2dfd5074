#include "common/printrun.h"

#include "common/util.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace {

// A modal window, or one of Qt's Page Setup and Print dialogs, which are shown before they run
// and so stay off the modal stack: the print that opened it still holds the user's clipboard.
bool dialogOpen()
{
    if (QApplication::activeModalWidget() != nullptr)
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && qobject_cast<const QDialog *>(w) != nullptr;
    });
}

} // namespace

bool PrintRun::underWay() const { return noStamp || scoped > 0 || dialogOpen(); }

bool PrintRun::ignored() const
{
    if (!underWay())
        return false;
    Util::Write(QString::fromLatin1(kPrintPendingLine));
    return true;
}
