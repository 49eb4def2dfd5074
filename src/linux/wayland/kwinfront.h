// Which window has the focus on KWin, which has no IPC of sway's kind: a small KWin script,
// loaded over D-Bus, tells Tapsel the active window at once and at each change.
#pragma once

#include "linux/wayland/swayipc.h"

#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QTemporaryFile>

#include <optional>

namespace platform::wayland {

class KWinFront : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlenby.Tapsel.Front")
public:
    // The script running in KWin; nullptr where KWin's scripting is not on the session bus.
    static KWinFront *instance();
    ~KWinFront() override;

    // The active window as KWin last told it; nullopt before it has said anything.
    std::optional<FocusedWindow> focused() const { return focused_; }
    // Activates the window of this class that was last active; false when there was none.
    bool activate(const QString &resourceClass);

public slots:
    // Called by the script: the active window's class (a Wayland app id, or the X11 class),
    // its menu entry, whether it runs under Xwayland, its id and process id; all empty when
    // no window is active.
    Q_SCRIPTABLE void Front(const QString &resourceClass, const QString &desktopFile, bool x11,
                            const QString &windowId, const QString &pid);

private:
    KWinFront() = default;
    bool start();
    void stop(); // unloads the scripts
    bool load(QTemporaryFile &file, const QString &name, const QString &text);

    QTemporaryFile script_, focusScript_;
    QString scriptName_, focusScriptName_;
    QHash<QString, QString> lastOfClass_; // KWin's window id, by lower-case class
    QString kwinOwner_;
    std::optional<FocusedWindow> focused_;
};

} // namespace platform::wayland
