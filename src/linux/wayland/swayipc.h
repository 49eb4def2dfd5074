// sway's IPC socket (SWAYSOCK): which window has the focus, native or under Xwayland, and
// focusing a window again.
#pragma once

#include <QString>

#include <optional>

namespace platform::wayland {

struct FocusedWindow {
    bool found = false;    // a window has the focus (not an empty workspace)
    bool xwayland = false; // an X11 program under Xwayland
    QString appId;         // the Wayland app id, or the X11 class
    qint64 id = 0;         // sway's container id
    qint64 pid = 0;        // the window's process, 0 when not known
};

// The focused window; nullopt when sway's IPC cannot be reached.
std::optional<FocusedWindow> swayFocusedWindow();
// Runs one sway command; true when sway reports success.
bool swayCommand(const QString &command);

} // namespace platform::wayland
