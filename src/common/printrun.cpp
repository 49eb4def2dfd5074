#include "common/printrun.h"

#include "common/util.h"

bool PrintRun::ignored() const
{
    if (!underWay())
        return false;
    Util::Write(QString::fromLatin1(kPrintPendingLine));
    return true;
}
