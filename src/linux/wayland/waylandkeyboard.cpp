// Keys through the virtual-keyboard protocol with a complete keymap or, on KWin, through its
// fake input in the seat's keymap.
#include "fake-input-client-protocol.h"
#include "linux/wayland/waylandclient.h"
#include "linux/wayland/waylandlisteners.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

namespace {

constexpr int kKeyboardWaitMs = 1000;
// A program in front binds a keyboard that just appeared on the seat at its own pace.
constexpr int kKeyboardSettleMs = 200;

uint32_t nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return uint32_t(clock.elapsed());
}

} // namespace

// The seat's keymap as the compositor hands it to every client: the user's own, whole.
void WaylandListeners::keymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
{
    WaylandClient *c = self(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && !c->keyboard_) {
        void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            c->seatKeymap_ = QByteArray(static_cast<const char *>(map), qsizetype(size));
            while (c->seatKeymap_.endsWith('\0'))
                c->seatKeymap_.chop(1);
            ::munmap(map, size);
        }
    }
    closeFd(fd);
}

void WaylandListeners::enter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}

void WaylandListeners::leave(void *, wl_keyboard *, uint32_t, wl_surface *) {}

void WaylandListeners::key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}

void WaylandListeners::modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t)
{
}

void WaylandListeners::repeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}

const wl_keyboard_listener WaylandListeners::keyboardListener{keymap, enter,     leave,
                                                              key,    modifiers, repeatInfo};

QByteArray WaylandClient::keymapText()
{
    if (!xkb_)
        xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!xkb_)
        return {};
    // The seat's own keymap when it has a keyboard; else the user's default (XKB_DEFAULT_*),
    // which is also what Xwayland starts with.
    keymap_ = seatKeymap_.isEmpty() ? nullptr
                                    : xkb_keymap_new_from_string(xkb_, seatKeymap_.constData(),
                                                                 XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap_)
        keymap_ = xkb_keymap_new_from_names(xkb_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap_)
        return {};
    char *text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    QByteArray out(text);
    std::free(text);
    return out;
}

bool WaylandClient::startKeyboard()
{
    if (!hasVirtualKeyboard() || !roundtrip())
        return false;
    if (!keyboardManager_) {
        // KWin's fake input types in the seat's keymap: the key codes are looked up there.
        if (seatKeymap_.isEmpty() || keymapText().isEmpty())
            return false;
        if (!fakeInputAuthenticated_) {
            org_kde_kwin_fake_input_authenticate(fakeInput_, "Tapsel",
                                                 "Copies the selection to print it");
            fakeInputAuthenticated_ = true;
        }
        state_ = xkb_state_new(keymap_);
        fakeKeys_ = true;
        return roundtrip();
    }
    // A complete keymap: with less (one key, say), toolkits ignore every chord, and Xwayland
    // takes the keymap as its own.
    const QByteArray text = keymapText();
    if (text.isEmpty())
        return false;
    state_ = xkb_state_new(keymap_);
    const int fd = ::memfd_create("tapsel-keymap", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size() + 1)) != text.size() + 1) {
        closeFd(fd);
        stopKeyboard();
        return false;
    }
    const bool hadKeyboard = seatCapabilities_ & WL_SEAT_CAPABILITY_KEYBOARD;
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager_, seat_);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   uint32_t(text.size() + 1));
    ::close(fd);
    if (!roundtrip())
        return false;
    if (!hadKeyboard) {
        // Keys sent before the program in front has a keyboard of its own are lost.
        QElapsedTimer clock;
        clock.start();
        while (!(seatCapabilities_ & WL_SEAT_CAPABILITY_KEYBOARD) &&
               !clock.hasExpired(kKeyboardWaitMs) && roundtrip())
            QThread::msleep(10);
        QThread::msleep(kKeyboardSettleMs);
    }
    return !failed_;
}

void WaylandClient::stopKeyboard()
{
    if (fakeKeys_) {
        roundtrip();
        fakeKeys_ = false;
    }
    if (keyboard_) {
        roundtrip(); // every key reached the compositor
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        keyboard_ = nullptr;
        flush();
    }
    down_.clear();
    if (state_)
        xkb_state_unref(state_);
    state_ = nullptr;
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keymap_ = nullptr;
}

bool WaylandClient::key(uint32_t keysym, bool down)
{
    uint32_t code = 0;
    if (down) {
        if (!keyboard_ && !fakeKeys_ && !startKeyboard()) {
            stopKeyboard();
            return false;
        }
        // The key that gives this keysym with the fewest modifiers, in the first layout.
        const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
        const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
        for (xkb_level_index_t level = 0; level < 2 && !code; ++level)
            for (xkb_keycode_t k = min; k <= max && !code; ++k) {
                const xkb_keysym_t *syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(keymap_, k, 0, level, &syms);
                for (int i = 0; i < n; ++i)
                    if (xkb_keysym_to_lower(syms[i]) == xkb_keysym_to_lower(keysym))
                        code = k;
            }
        if (!code) {
            if (down_.isEmpty())
                stopKeyboard();
            return false;
        }
        down_.insert(keysym, code);
    } else {
        code = down_.take(keysym);
        if (!code)
            return true;
    }
    // The protocols speak evdev codes, XKB's less 8.
    if (fakeKeys_) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput_, code - 8,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                  : WL_KEYBOARD_KEY_STATE_RELEASED);
        flush();
        if (down_.isEmpty())
            stopKeyboard();
        return !failed_;
    }
    zwp_virtual_keyboard_v1_key(keyboard_, nowMs(), code - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    flush();
    if (down_.isEmpty())
        stopKeyboard();
    return !failed_;
}

} // namespace platform::wayland
