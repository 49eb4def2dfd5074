#include "triggers/pendingprint.h"

#include "platform/timer.h"
#include "triggers/palettelink.h"

#include <QApplication>

bool PrintWaiting()
{
    for (const platform::Timer *t : paletteLink().printTimers)
        if (t && t->Mode() != 0)
            return true;
    return false;
}

bool PrintPending() { return PrintWaiting() || QApplication::activeModalWidget() != nullptr; }
