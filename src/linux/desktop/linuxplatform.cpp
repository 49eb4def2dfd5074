/*
 * Builds each real service once, as function-local statics that live for the process, and binds
 * them as the platform. Where Tapsel's own Wayland client connects and the compositor offers
 * data-control, the clipboard, the primary selection and the processes bound are routed versions
 * that join the X11 services with their Wayland counterparts through FrontSide. The file-level
 * wayland and shortcutsPortal keep what the last bind found, for waylandClient and
 * waylandAbilities.
 */
#include "linux/desktop/linuxplatform.h"

#include "linux/desktop/portalhotkeys.h"
#include "linux/wayland/kwinfront.h"
#include "linux/wayland/waylandservices.h"
#include "linux/x11/qtclipboard.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace platform::desktop {

using cups::makePrintService;
using wayland::FrontSide;
using wayland::KWinFront;
using wayland::RoutedClipboard;
using wayland::RoutedProcesses;
using wayland::SelectionSide;
using wayland::WaylandClient;
using wayland::WaylandClipboard;
using wayland::WaylandInput;
using x11::makeHotKeys;
using x11::makeProcesses;
using x11::QtClipboard;

namespace {
WaylandClient *wayland = nullptr;
bool shortcutsPortal = false;
} // namespace

void bindRealServices()
{
    // Statics: made on the first call only; a later call binds the same objects again.
    static const auto framework = makeFramework();
    static const auto x11Clipboard = std::make_unique<QtClipboard>();
    static const auto x11Primary = std::make_unique<QtClipboard>(QClipboard::Selection);
    static const auto print = makePrintService();
    static const auto x11Processes = makeProcesses();
    // Where the desktop offers its own global shortcuts on Wayland, the hot key is one of them.
    static const bool portal = sessionFrom(QProcessEnvironment::systemEnvironment()).wayland &&
                               PortalShortcut::available();
    // The portal's shortcut is used only in a Wayland session whose portal answers; otherwise the
    // X11 key grab.
    static const std::unique_ptr<HotKeys> hotKeys =
        portal ? std::make_unique<PortalHotKeys>() : makeHotKeys();
    shortcutsPortal = portal;
    static const auto dock = makeDock();
    static const auto log = makeDiagnosticLog();
    static const auto files = makeFiles();
    static const auto notifications = makeNotifications();
    Clipboard *clipboard = x11Clipboard.get();
    Clipboard *primary = x11Primary.get();
    Processes *processes = x11Processes.get();

    // connect may give null; then wayland stays null and waylandAbilities reports neither
    // data-control nor a virtual keyboard.
    static const auto client = WaylandClient::connect();
    wayland = client.get();
    if (client && client->hasDataControl()) {
        // Xwayland bridges each side's clipboard to the other: a read on one side may wait on
        // Tapsel's own answer on the other.
        for (QtClipboard *x11 : {x11Clipboard.get(), x11Primary.get()})
            x11->serveWhileWaiting(client->fd(), [c = client.get()] { c->serve(); });
        // While a Wayland read waits, Qt events run, but not user input or timers, so that X11
        // requests can be answered without user actions firing mid-wait.
        client->setWhileWaiting([] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::X11ExcludeTimers);
        });
        // The routed objects hold references to these, so they are statics as well and outlive the
        // binding.
        static WaylandClipboard waylandClipboard(*client);
        // x11Processes is a static, so the lambda reaches it without a capture.
        static FrontSide side(*client, [] { return x11Processes->GetFrontProcessCreator(); });
        static RoutedClipboard routedClipboard(*x11Clipboard, waylandClipboard, side);
        static WaylandClipboard waylandPrimary(*client, WaylandClient::Selection::Primary);
        static SelectionSide selectionSide(side);
        static RoutedClipboard routedPrimary(*x11Primary, waylandPrimary, selectionSide);
        static WaylandInput waylandInput(*client, waylandClipboard);
        static RoutedProcesses routedProcesses(*x11Processes, waylandInput, side);
        // KWin says which window is active only when asked ahead.
        if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
            KWinFront::instance();
        // From here on the bound clipboard, primary and processes are the routed ones instead of
        // the plain X11 ones.
        clipboard = &routedClipboard;
        primary = &routedPrimary;
        processes = &routedProcesses;
    }
    bind({framework.get(), clipboard, print.get(), processes, hotKeys.get(), dock.get(), log.get(),
          files.get(), notifications.get(), primary});
}

WaylandClient *waylandClient() { return wayland; }

// Before bindRealServices, or without a Wayland client, both Wayland fields stay false.
WaylandAbilities waylandAbilities()
{
    WaylandAbilities a;
    if (wayland) {
        a.dataControl = wayland->hasDataControl();
        a.virtualKeyboard = wayland->hasVirtualKeyboard();
    }
    a.shortcutsPortal = shortcutsPortal;
    return a;
}

} // namespace platform::desktop
