// The real services of a Linux desktop, X11 or Wayland, bound as the platform.
#pragma once

#include "linux/desktop/session.h"
#include "platform/services.h"

#include <memory>

namespace platform::wayland {
class WaylandClient;
} // namespace platform::wayland

// Each real service's maker lives beside its implementation.
namespace platform::x11 {
std::unique_ptr<Clipboard> makeClipboard(); // qtclipboard.cpp
std::unique_ptr<Processes> makeProcesses(); // x11processes.cpp
std::unique_ptr<HotKeys> makeHotKeys();     // x11hotkeys.cpp
} // namespace platform::x11

namespace platform::cups {
std::unique_ptr<PrintService> makePrintService(); // qtprintservice.cpp
} // namespace platform::cups

namespace platform::desktop {

std::unique_ptr<Framework> makeFramework();         // qtframework.cpp
std::unique_ptr<Dock> makeDock();                   // traydock.cpp
std::unique_ptr<DiagnosticLog> makeDiagnosticLog(); // syslogdiagnostics.cpp
std::unique_ptr<Files> makeFiles();                 // resourcefiles.cpp
std::unique_ptr<Notifications> makeNotifications(); // dbusnotifications.cpp

// Creates the real services (once, kept for the life of the process) and binds them.
// Needs a QApplication. In a Wayland session whose compositor offers data-control, the
// clipboard and the keystrokes reach native programs too.
void bindRealServices();

// What the Wayland compositor offers; nothing outside Wayland. After bindRealServices.
WaylandAbilities waylandAbilities();

// Tapsel's own Wayland client, when bindRealServices made one.
wayland::WaylandClient *waylandClient();

} // namespace platform::desktop
