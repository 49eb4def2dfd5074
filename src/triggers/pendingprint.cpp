#include "triggers/pendingprint.h"

#include "triggers/palettelink.h"

#include <QApplication>

bool PrintPending()
{
    const PaletteLink &link = paletteLink();
    return (link.printUnderWay && link.printUnderWay()) ||
           QApplication::activeModalWidget() != nullptr;
}
