// The hot key as a global shortcut of the desktop's, through the GlobalShortcuts portal (KDE
// Plasma offers it on Wayland, where no program can grab keys): one shortcut, "Print the
// selection", with Ctrl+Alt+P as the trigger Tapsel prefers; the user may change it in the
// desktop's settings. Its activation is the hot key's release.
#pragma once

#include "platform/hotkeys.h"

#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace platform::desktop {

class PortalShortcut : public QObject {
    Q_OBJECT
public:
    // The portal on the session bus offers GlobalShortcuts.
    static bool available();

    // Opens a session and binds the shortcut; activated() follows each use of it.
    explicit PortalShortcut(QObject *parent = nullptr);
    void start();

signals:
    void activated();

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onActivated(const QDBusMessage &message);

private:
    QString requestPath(const QString &token) const;
    bool call(const QString &method, const QList<QVariant> &args, const QString &token);
    void bind();

    enum class Step { Idle, Session, Bind, Bound } step_ = Step::Idle;
    QString session_;
    QString pendingRequest_;
};

// Hot keys where the portal offers them: the one combination Tapsel asks for becomes the
// desktop's shortcut.
class PortalHotKeys : public HotKeys {
public:
    std::unique_ptr<HotKeyGrab> grab(int keyCode, int modifiers,
                                     std::function<void()> onRelease) override;
};

} // namespace platform::desktop
