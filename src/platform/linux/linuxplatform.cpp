/*
 * Creates the real platform services once per process and binds them. When a Wayland client with
 * data-control exists, the clipboard and process services are swapped for routed ones that combine
 * X11 and Wayland through a shared FrontSide. Otherwise the X11 services are bound directly. The
 * client pointer is kept for waylandAbilities.
 */
#include "platform/linux/linuxplatform.h"

#include "platform/linux/qtclipboard.h"
#include "platform/linux/waylandservices.h"

#include <QCoreApplication>

namespace platform::linux_x11 {

namespace {
// Set only by bindRealServices; it stays null outside Wayland or before that call.
WaylandClient *wayland = nullptr;
}

void bindRealServices()
{
    static const auto framework = makeFramework();
    static const auto x11Clipboard = std::make_unique<QtClipboard>();
    static const auto print = makePrintService();
    static const auto x11Processes = makeProcesses();
    static const auto hotKeys = makeHotKeys();
    static const auto dock = makeDock();
    static const auto log = makeDiagnosticLog();
    static const auto files = makeFiles();
    Clipboard *clipboard = x11Clipboard.get();
    Processes *processes = x11Processes.get();

    // As a static, the client outlives the static routed wrappers below that hold references to
    // it.
    static const auto client = WaylandClient::connect();
    wayland = client.get();
    if (client && client->hasDataControl()) {
        // Xwayland bridges each side's clipboard to the other: a read on one side may wait on
        // Tapsel's own answer on the other.
        x11Clipboard->serveWhileWaiting(client->fd(), [c = client.get()] { c->serve(); });
        // While the client waits, Qt keeps handling X events other than user input and timers, so
        // either side can answer the other.
        client->setWhileWaiting([] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::X11ExcludeTimers);
        });
        static WaylandClipboard waylandClipboard(*client);
        static FrontSide side(*client, [] { return x11Processes->GetFrontProcessCreator(); });
        static RoutedClipboard routedClipboard(*x11Clipboard, waylandClipboard, side);
        static RoutedProcesses routedProcesses(*x11Processes, *client, waylandClipboard, side);
        clipboard = &routedClipboard;
        processes = &routedProcesses;
    }
    bind({framework.get(), clipboard, print.get(), processes, hotKeys.get(), dock.get(), log.get(),
          files.get()});
}

WaylandAbilities waylandAbilities()
{
    WaylandAbilities a;
    // With no client, every ability keeps its default.
    if (wayland) {
        a.dataControl = wayland->hasDataControl();
        a.virtualKeyboard = wayland->hasVirtualKeyboard();
    }
    return a;
}

} // namespace platform::linux_x11
