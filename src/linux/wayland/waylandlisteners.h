// The Wayland client's listeners: plain functions for libwayland's tables, which reach the
// client through their data pointer. The connection, data-control and the keyboard each define
// their own.
#pragma once

#include "linux/wayland/waylandclient.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <unistd.h>
#include <wayland-client.h>

namespace platform::wayland {

// Negative descriptors are ignored, so callers can pass -1 or a failed result unchecked.
inline void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// libwayland's listener tables take plain function pointers, so every handler is static and gets
// the WaylandClient back from the data pointer it was registered with.
struct WaylandListeners {
    // This is valid only for listeners that were added with a WaylandClient as their data, as
    // dataOffer and offer do.
    static WaylandClient *self(void *data) { return static_cast<WaylandClient *>(data); }

    // The registry and the seat (waylandclient.cpp).
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version);
    static void globalRemove(void *, wl_registry *, uint32_t);
    static const wl_registry_listener registryListener;
    static void capabilities(void *data, wl_seat *seat, uint32_t caps);
    static void seatName(void *, wl_seat *, const char *);
    static const wl_seat_listener seatListener;

    // The seat's keyboard (waylandkeyboard.cpp).
    static void keymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size);
    // The keyboard handlers from enter to repeatInfo do nothing: the seat's keyboard is used only
    // for its keymap.
    static void enter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *);
    static void leave(void *, wl_keyboard *, uint32_t, wl_surface *);
    static void key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t);
    static void modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    static void repeatInfo(void *, wl_keyboard *, int32_t, int32_t);
    static const wl_keyboard_listener keyboardListener;

    // Data-control: offers, the selections, Tapsel's own sources (waylanddatacontrol.cpp).
    static void offerType(void *data, zwlr_data_control_offer_v1 *offer, const char *mime);
    static const zwlr_data_control_offer_v1_listener offerListener;
    static void dataOffer(void *data, zwlr_data_control_device_v1 *,
                          zwlr_data_control_offer_v1 *offer);
    // Not a listener entry: it is shared by selection and primarySelection to replace a slot's
    // offer.
    static void select(WaylandClient *c, WaylandClient::Offer &slot,
                       zwlr_data_control_offer_v1 *offer);
    static void selection(void *data, zwlr_data_control_device_v1 *,
                          zwlr_data_control_offer_v1 *offer);
    static void primarySelection(void *data, zwlr_data_control_device_v1 *,
                                 zwlr_data_control_offer_v1 *offer);
    static void finished(void *data, zwlr_data_control_device_v1 *device);
    // The entries follow the protocol's event order: dataOffer, selection, finished,
    // primarySelection.
    static const zwlr_data_control_device_v1_listener deviceListener;
    // The compositor's descriptor is passed on and must be closed or handed off on every path.
    static void send(void *data, zwlr_data_control_source_v1 *source, const char *mime, int fd);
    static void cancelled(void *data, zwlr_data_control_source_v1 *source);
    static const zwlr_data_control_source_v1_listener sourceListener;
};

} // namespace platform::wayland
