#include "triggers/pendingprint.h"

#include <QApplication>

bool PrintPending()
{
    return (Tapsel::exists() && Tapsel::instance().PrintUnderWay()) ||
           QApplication::activeModalWidget() != nullptr;
}
