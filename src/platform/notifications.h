// The desktop's notifications: a short message after a print, replaced in place while a long
// print goes on, with actions the user can click where the desktop offers them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class Notifications {
public:
    virtual ~Notifications() = default;
    // Shows a notification, or replaces the one with id replaces (0: a new one). actions are
    // pairs of key and caption. Returns its id; 0 when there is no service to show it.
    virtual quint32 notify(const QString &summary, const QString &body, quint32 replaces = 0,
                           const QStringList &actions = {}) = 0;
    virtual void close(quint32 id) = 0;
    // Whether the service shows actions at all.
    virtual bool offersActions() = 0;
    // Runs with the notification's id and the action's key when the user clicks an action.
    std::function<void(quint32, const QString &)> onAction;
};

// Where nothing was bound: notifications go nowhere.
class NoNotifications : public Notifications {
public:
    quint32 notify(const QString &, const QString &, quint32, const QStringList &) override
    {
        return 0;
    }
    void close(quint32) override {}
    bool offersActions() override { return false; }
};

} // namespace platform
