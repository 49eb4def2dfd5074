// Tapsel's own small Wayland client, beside Qt's X11 connection in a Wayland session: the
// clipboard and the primary selection of native programs through wlr data-control (read and
// offered without focus), and keys through the virtual-keyboard protocol with a complete keymap
// or, on KWin, through its fake input in the seat's keymap.
#pragma once

#include "platform/clipboard.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct org_kde_kwin_fake_input;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
class QSocketNotifier;

namespace platform::wayland {

// Developer diagnostics of the Wayland side; QT_LOGGING_RULES="tapsel.wayland=false" hides them.
Q_DECLARE_LOGGING_CATEGORY(lcWayland)

class WaylandClient : public QObject {
    Q_OBJECT
public:
    enum class Selection { Clipboard, Primary };
    struct Read {
        enum class Status { Ok, TooLarge, TimedOut, Failed } status = Status::Failed;
        QByteArray data;
    };

    // The compositor named by WAYLAND_DISPLAY; nullptr when there is none to reach.
    static std::unique_ptr<WaylandClient> connect();
    ~WaylandClient() override;

    bool hasDataControl() const { return dataDevice_ != nullptr; }
    bool hasPrimary() const { return hasDataControl() && dataControlVersion_ >= 2; }
    // Keys through the virtual keyboard (wlroots) or KWin's fake input.
    bool hasVirtualKeyboard() const
    {
        return (keyboardManager_ != nullptr || fakeInput_ != nullptr) && seat_ != nullptr;
    }

    // The MIME types the selection offers now, in the order offered; empty when it is empty.
    QStringList types(Selection which);
    // answerMs bounds the wait for the first byte: GTK leaves a request it cannot answer
    // open until the next one comes.
    Read read(Selection which, const QString &mime, qsizetype limit, QDeadlineTimer deadline,
              int answerMs = -1);
    // Offers these formats as the selection until another program takes it; no formats
    // empties it. False when the compositor cannot be asked.
    bool offer(Selection which, const ClipboardContents &formats);

    // The connection's file descriptor, and the handling of what arrived on it: for a wait
    // elsewhere in which the compositor may ask Tapsel for its own clipboard.
    int fd() const;
    void serve() { dispatch(); }
    // The formats Tapsel offers as the clipboard now; nullopt when another program's clipboard
    // (or none) is the clipboard.
    std::optional<ClipboardContents> ownClipboard() const
    {
        if (!ownClipboard_.source)
            return std::nullopt;
        return ownClipboard_.formats;
    }
    // Counts the times another program set the clipboard; Tapsel's own offers do not count.
    quint64 clipboardChanges() const { return clipboardChanges_; }
    // Runs, now and then, while a read waits for another program: Xwayland may be asking
    // Tapsel's X11 side for the clipboard that Tapsel is asking the compositor for.
    void setWhileWaiting(std::function<void()> work) { whileWaiting_ = std::move(work); }

    // A key of the user's keymap, by keysym, pressed or let go on a virtual keyboard that lives
    // while any key is down. The modifiers follow the keys as on a real keyboard.
    bool key(uint32_t keysym, bool down);

private:
    WaylandClient() = default;
    bool start();
    void dispatch();
    bool roundtrip();
    void flush();

    struct Offer {
        zwlr_data_control_offer_v1 *offer = nullptr;
        QStringList types;
    };
    struct Source {
        zwlr_data_control_source_v1 *source = nullptr;
        ClipboardContents formats;
    };
    Offer *current(Selection which);
    Source &own(Selection which)
    {
        return which == Selection::Clipboard ? ownClipboard_ : ownPrimary_;
    }
    void dropSource(Source &s);
    void answer(zwlr_data_control_source_v1 *source, const char *mime, int fd);
    bool startKeyboard();
    void stopKeyboard();
    QByteArray keymapText();

    // The listeners are plain functions; they reach this object through their data pointer.
    friend struct WaylandListeners;

    wl_display *display_ = nullptr;
    wl_registry *registry_ = nullptr;
    wl_seat *seat_ = nullptr;
    uint32_t seatCapabilities_ = 0;
    wl_keyboard *seatKeyboard_ = nullptr;
    QByteArray seatKeymap_; // the keymap the seat's keyboard has now, when it has one
    zwlr_data_control_manager_v1 *dataManager_ = nullptr;
    uint32_t dataControlVersion_ = 0;
    zwlr_data_control_device_v1 *dataDevice_ = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboardManager_ = nullptr;
    org_kde_kwin_fake_input *fakeInput_ = nullptr; // version 4 or later: it has keys
    bool fakeInputAuthenticated_ = false;
    QSocketNotifier *notifier_ = nullptr;

    QHash<zwlr_data_control_offer_v1 *, QStringList> pending_; // offers not yet a selection
    Offer clipboard_, primary_;
    Source ownClipboard_, ownPrimary_;

    zwp_virtual_keyboard_v1 *keyboard_ = nullptr;
    bool fakeKeys_ = false; // keys are being sent through fake input
    xkb_context *xkb_ = nullptr;
    xkb_keymap *keymap_ = nullptr;
    xkb_state *state_ = nullptr;
    QHash<uint32_t, uint32_t> down_; // keysym -> keycode held
    bool failed_ = false;
    quint64 clipboardChanges_ = 0;
    std::function<void()> whileWaiting_;
};

} // namespace platform::wayland
