#include "linux/wayland/waylandclient.h"

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

Q_LOGGING_CATEGORY(lcWayland, "tapsel.wayland")

namespace {

constexpr int kAnswerMs = 3000; // the longest a paste of ours may go without progress
constexpr int kKeyboardWaitMs = 1000;
constexpr int kWaitSliceMs = 10; // how often a waiting read lets the X11 side answer
// A program in front binds a keyboard that just appeared on the seat at its own pace.
constexpr int kKeyboardSettleMs = 200;

uint32_t nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return uint32_t(clock.elapsed());
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// One paste of Tapsel's clipboard to another program, written as the reader takes it, from
// the event loop: a reader that asks and never reads holds nothing up. A request that makes no
// progress for its budget ends, its descriptor closed.
class PasteWriter : public QObject {
public:
    static void start(int fd, const QByteArray &data, QObject *parent)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto *w = new PasteWriter(fd, data, parent);
        w->write();
    }
    ~PasteWriter() override { closeFd(fd_); }

private:
    PasteWriter(int fd, const QByteArray &data, QObject *parent)
        : QObject(parent), fd_(fd), data_(data)
    {
    }
    void write()
    {
        while (at_ < data_.size()) {
            const ssize_t n = ::write(fd_, data_.constData() + at_, size_t(data_.size() - at_));
            if (n > 0) {
                at_ += n;
                stall_.start(kAnswerMs);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                wait();
                return;
            }
            break; // the reader left
        }
        end();
    }
    void wait()
    {
        if (!notifier_) {
            notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
            connect(notifier_, &QSocketNotifier::activated, this, [this] { write(); });
            stall_.setSingleShot(true);
            connect(&stall_, &QTimer::timeout, this, [this] {
                qCWarning(lcWayland,
                          "a paste of %lld of %lld bytes was given up: its reader "
                          "stopped reading",
                          qlonglong(at_), qlonglong(data_.size()));
                end();
            });
        }
        if (!stall_.isActive())
            stall_.start(kAnswerMs);
    }
    void end()
    {
        if (notifier_)
            notifier_->setEnabled(false);
        stall_.stop();
        closeFd(std::exchange(fd_, -1));
        deleteLater();
    }

    int fd_;
    QByteArray data_;
    qsizetype at_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    QTimer stall_{this};
};

} // namespace

// Plain functions for libwayland's listener tables.
struct WaylandListeners {
    static WaylandClient *self(void *data) { return static_cast<WaylandClient *>(data); }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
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
    static void globalRemove(void *, wl_registry *, uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    static void capabilities(void *data, wl_seat *seat, uint32_t caps)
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
    static void seatName(void *, wl_seat *, const char *) {}
    static constexpr wl_seat_listener seatListener{capabilities, seatName};

    // The seat's keymap as the compositor hands it to every client: the user's own, whole.
    static void keymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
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
    static void enter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
    static void leave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
    static void key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
    {
    }
    static void repeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}
    static constexpr wl_keyboard_listener keyboardListener{keymap, enter,     leave,
                                                           key,    modifiers, repeatInfo};

    static void offerType(void *data, zwlr_data_control_offer_v1 *offer, const char *mime)
    {
        WaylandClient *c = self(data);
        const QString type = QString::fromUtf8(mime);
        if (auto it = c->pending_.find(offer); it != c->pending_.end())
            it->append(type);
        else if (c->clipboard_.offer == offer)
            c->clipboard_.types.append(type);
        else if (c->primary_.offer == offer)
            c->primary_.types.append(type);
    }
    static constexpr zwlr_data_control_offer_v1_listener offerListener{offerType};

    static void dataOffer(void *data, zwlr_data_control_device_v1 *,
                          zwlr_data_control_offer_v1 *offer)
    {
        WaylandClient *c = self(data);
        c->pending_.insert(offer, {});
        zwlr_data_control_offer_v1_add_listener(offer, &offerListener, c);
    }
    static void select(WaylandClient *c, WaylandClient::Offer &slot,
                       zwlr_data_control_offer_v1 *offer)
    {
        if (slot.offer && slot.offer != offer)
            zwlr_data_control_offer_v1_destroy(slot.offer);
        slot.offer = offer;
        slot.types = offer ? c->pending_.take(offer) : QStringList();
    }
    static void selection(void *data, zwlr_data_control_device_v1 *,
                          zwlr_data_control_offer_v1 *offer)
    {
        WaylandClient *c = self(data);
        if (!c->ownClipboard_.source)
            ++c->clipboardChanges_;
        select(c, c->clipboard_, offer);
    }
    static void primarySelection(void *data, zwlr_data_control_device_v1 *,
                                 zwlr_data_control_offer_v1 *offer)
    {
        select(self(data), self(data)->primary_, offer);
    }
    static void finished(void *data, zwlr_data_control_device_v1 *device)
    {
        WaylandClient *c = self(data);
        zwlr_data_control_device_v1_destroy(device);
        c->dataDevice_ = nullptr;
    }
    static constexpr zwlr_data_control_device_v1_listener deviceListener{
        dataOffer, selection, finished, primarySelection};

    static void send(void *data, zwlr_data_control_source_v1 *source, const char *mime, int fd)
    {
        self(data)->answer(source, mime, fd);
    }
    static void cancelled(void *data, zwlr_data_control_source_v1 *source)
    {
        WaylandClient *c = self(data);
        if (c->ownClipboard_.source == source)
            ++c->clipboardChanges_; // another program took the clipboard from us
        for (WaylandClient::Source *s : {&c->ownClipboard_, &c->ownPrimary_})
            if (s->source == source)
                c->dropSource(*s);
    }
    static constexpr zwlr_data_control_source_v1_listener sourceListener{send, cancelled};
};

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

WaylandClient::Offer *WaylandClient::current(Selection which)
{
    return which == Selection::Clipboard ? &clipboard_ : &primary_;
}

QStringList WaylandClient::types(Selection which)
{
    if (!hasDataControl() || (which == Selection::Primary && !hasPrimary()) || !roundtrip())
        return {};
    return current(which)->types;
}

WaylandClient::Read WaylandClient::read(Selection which, const QString &mime, qsizetype limit,
                                        QDeadlineTimer deadline, int answerMs)
{
    Read r;
    if (!hasDataControl() || !roundtrip())
        return r;
    // Our own offer is answered from memory: reading it through the compositor would wait on
    // this very thread's answer.
    if (const Source &s = own(which); s.source) {
        for (const ClipboardFormat &f : s.formats)
            if (f.mime == mime) {
                r.status = f.data.size() > limit ? Read::Status::TooLarge : Read::Status::Ok;
                if (r.status == Read::Status::Ok)
                    r.data = f.data;
                return r;
            }
        return r;
    }
    Offer *o = current(which);
    if (!o->offer || !o->types.contains(mime))
        return r;
    int fds[2];
    // Only our end waits without blocking: the flag goes along with the other end, and a
    // writer that does not expect it would give up at a full pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return r;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    const QDeadlineTimer answer =
        answerMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(answerMs);
    zwlr_data_control_offer_v1_receive(o->offer, mime.toUtf8().constData(), fds[1]);
    flush();
    ::close(fds[1]);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (r.data.size() + n > limit) {
                r.status = Read::Status::TooLarge;
                r.data.clear();
                break;
            }
            r.data.append(buffer, n);
            continue;
        }
        if (n == 0) {
            r.status = Read::Status::Ok;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            r.data.clear();
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const qint64 left = (r.data.isEmpty() ? qMin(deadline, answer) : deadline).remainingTime();
        const int slice = whileWaiting_ ? kWaitSliceMs : -1;
        const int wait = left < 0 ? slice : slice < 0 ? int(left) : int(qMin<qint64>(left, slice));
        if (left == 0 || (::poll(&p, 1, wait) < 0 && errno != EINTR)) {
            r.status = Read::Status::TimedOut;
            r.data.clear();
            break;
        }
        if (!(p.revents & (POLLIN | POLLHUP)) && whileWaiting_)
            whileWaiting_();
    }
    ::close(fds[0]);
    return r;
}

void WaylandClient::dropSource(Source &s)
{
    if (s.source)
        zwlr_data_control_source_v1_destroy(s.source);
    s = {};
}

void WaylandClient::answer(zwlr_data_control_source_v1 *source, const char *mime, int fd)
{
    const QString type = QString::fromUtf8(mime);
    for (const Source *s : {&ownClipboard_, &ownPrimary_}) {
        if (s->source != source)
            continue;
        for (const ClipboardFormat &f : s->formats)
            if (f.mime == type) {
                PasteWriter::start(fd, f.data, this);
                return;
            }
    }
    closeFd(fd);
}

bool WaylandClient::offer(Selection which, const ClipboardContents &formats)
{
    if (!hasDataControl() || (which == Selection::Primary && !hasPrimary()))
        return false;
    Source next;
    if (!formats.isEmpty()) {
        next.source = zwlr_data_control_manager_v1_create_data_source(dataManager_);
        zwlr_data_control_source_v1_add_listener(next.source, &WaylandListeners::sourceListener,
                                                 this);
        QStringList offered;
        for (const ClipboardFormat &f : formats) {
            if (f.mime.isEmpty() || offered.contains(f.mime))
                continue;
            offered.append(f.mime);
            next.formats.append(f);
            zwlr_data_control_source_v1_offer(next.source, f.mime.toUtf8().constData());
        }
    }
    if (which == Selection::Clipboard)
        zwlr_data_control_device_v1_set_selection(dataDevice_, next.source);
    else
        zwlr_data_control_device_v1_set_primary_selection(dataDevice_, next.source);
    dropSource(own(which));
    own(which) = next;
    return roundtrip();
}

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
