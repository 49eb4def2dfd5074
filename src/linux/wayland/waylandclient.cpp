#include "linux/wayland/waylandclient.h"

#include "fake-input-client-protocol.h"
#include "linux/wayland/waylandlisteners.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

Q_LOGGING_CATEGORY(lcWayland, "tapsel.wayland")

void WaylandListeners::global(void *data, wl_registry *registry, uint32_t name,
                              const char *interface, uint32_t version)
{
    WaylandClient *c = self(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !c->seat_) {
        c->seat_ = static_cast<wl_seat *>(
            wl_registry_bind(registry, name, &wl_seat_interface, qMin(version, 5u)));
        wl_seat_add_listener(c->seat_, &seatListener, c);
    } else if (!std::strcmp(interface, zwlr_data_control_manager_v1_interface.name)) {
        c->dataControlVersion_ = qMin(version, 2u);
        c->dataManager_ = static_cast<zwlr_data_control_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_data_control_manager_v1_interface, c->dataControlVersion_));
    } else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name)) {
        c->keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) &&
               version >= ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION) {
        c->fakeInput_ = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                             ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION));
    }
}

void WaylandListeners::globalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener WaylandListeners::registryListener{global, globalRemove};

void WaylandListeners::capabilities(void *data, wl_seat *seat, uint32_t caps)
{
    WaylandClient *c = self(data);
    c->seatCapabilities_ = caps;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !c->seatKeyboard_) {
        c->seatKeyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->seatKeyboard_, &keyboardListener, c);
    } else if (!keyboard && c->seatKeyboard_) {
        if (wl_keyboard_get_version(c->seatKeyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(c->seatKeyboard_);
        else
            wl_keyboard_destroy(c->seatKeyboard_);
        c->seatKeyboard_ = nullptr;
    }
}

void WaylandListeners::seatName(void *, wl_seat *, const char *) {}

const wl_seat_listener WaylandListeners::seatListener{capabilities, seatName};

std::unique_ptr<WaylandClient> WaylandClient::connect()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    std::unique_ptr<WaylandClient> client(new WaylandClient);
    if (!client->start())
        return nullptr;
    return client;
}

bool WaylandClient::start()
{
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return false;
    // A program that leaves in the middle of a paste of ours must not end Tapsel.
    std::signal(SIGPIPE, SIG_IGN);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &WaylandListeners::registryListener, this);
    if (!roundtrip())
        return false;
    if (dataManager_ && seat_) {
        dataDevice_ = zwlr_data_control_manager_v1_get_data_device(dataManager_, seat_);
        zwlr_data_control_device_v1_add_listener(dataDevice_, &WaylandListeners::deviceListener,
                                                 this);
    }
    // The seat's capabilities, then its keyboard's keymap and the selections.
    roundtrip();
    roundtrip();
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &WaylandClient::dispatch);
    return !failed_;
}

WaylandClient::~WaylandClient()
{
    if (!display_)
        return;
    stopKeyboard();
    dropSource(ownClipboard_);
    dropSource(ownPrimary_);
    for (Offer *o : {&clipboard_, &primary_})
        if (o->offer)
            zwlr_data_control_offer_v1_destroy(o->offer);
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    if (dataDevice_)
        zwlr_data_control_device_v1_destroy(dataDevice_);
    if (dataManager_)
        zwlr_data_control_manager_v1_destroy(dataManager_);
    if (keyboardManager_)
        wl_proxy_destroy(reinterpret_cast<wl_proxy *>(keyboardManager_));
    if (fakeInput_)
        wl_proxy_destroy(reinterpret_cast<wl_proxy *>(fakeInput_));
    if (seatKeyboard_)
        wl_keyboard_destroy(seatKeyboard_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    if (xkb_)
        xkb_context_unref(xkb_);
}

void WaylandClient::dispatch()
{
    if (failed_)
        return;
    if (wl_display_prepare_read(display_) == 0) {
        if (wl_display_read_events(display_) < 0)
            failed_ = true;
    }
    if (wl_display_dispatch_pending(display_) < 0)
        failed_ = true;
    flush();
    if (failed_) {
        qCWarning(lcWayland, "the Wayland compositor closed the connection");
        notifier_->setEnabled(false);
        dataDevice_ = nullptr;
        keyboardManager_ = nullptr;
        fakeInput_ = nullptr;
    }
}

bool WaylandClient::roundtrip()
{
    if (failed_ || wl_display_roundtrip(display_) < 0)
        failed_ = true;
    return !failed_;
}

void WaylandClient::flush()
{
    if (!failed_)
        wl_display_flush(display_);
}

int WaylandClient::fd() const { return wl_display_get_fd(display_); }

} // namespace platform::wayland
