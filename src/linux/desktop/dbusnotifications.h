// The desktop's notification service (org.freedesktop.Notifications) over the session bus.
// Where no service runs, nothing is shown and one line at start says so.
#pragma once

#include "platform/notifications.h"

#include <QObject>
#include <optional>

namespace platform::desktop {

class DBusNotifications : public QObject, public Notifications {
    Q_OBJECT
public:
    DBusNotifications();
    quint32 notify(const QString &summary, const QString &body, quint32 replaces,
                   const QStringList &actions) override;
    void close(quint32 id) override;
    bool offersActions() override;

private slots:
    void actionInvoked(uint id, const QString &key);

private:
    bool present_ = false;
    std::optional<bool> actions_; // asked once
};

} // namespace platform::desktop
