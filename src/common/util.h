// The event log: every line goes to the top of each open event-log window and to the
// system's diagnostic log.
#pragma once

#include <QObject>
#include <QString>

namespace Util {

void Write(const QString &text);

// Carries each written line to the event-log windows, which connect to it.
class EventLog : public QObject {
    Q_OBJECT
signals:
    void written(const QString &text);
};

EventLog &eventLog();

} // namespace Util
