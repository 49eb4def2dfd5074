/*
 * Each line goes first to the event-log windows' shared signal, then to the platform log.
 */
#include "common/util.h"

#include "platform/services.h"

namespace Util {

EventLog &eventLog()
{
    static EventLog log;
    return log;
}

void Write(const QString &text)
{
    emit eventLog().written(text);
    platform::log().DebugMessageMBS(text);
}

} // namespace Util
