#include "linux/wayland/waylandservices.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "linux/desktop/terminals.h"
#include "linux/wayland/kwinfront.h"
#include "linux/x11/qtclipboard.h"
#include "linux/x11/x11util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <poll.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

using desktop::copyFromPrimary;
using desktop::isTerminal;
using desktop::quoted;
using x11::isMetaTarget;
using x11::keysymForKeyCode;
using x11::windowProperty32;
using x11::X11;
using x11::x11;
using x11::XcbReply;

namespace {

using Selection = WaylandClient::Selection;
using Status = WaylandClient::Read::Status;

constexpr qsizetype kFormatBytes = 64 * 1024 * 1024; // a larger format is left out
constexpr qsizetype kTotalBytes = 256 * 1024 * 1024;
constexpr int kContentsMs = 6000;     // all formats of one clipboard together
constexpr int kAnswerMs = 3000;       // for an owner to start on one format
constexpr int kStalledAnswerMs = 200; // the same, once it has let one lapse

const char *name(Selection which)
{
    return which == Selection::Clipboard ? "clipboard" : "selection";
}

} // namespace

// The turn ends when the event loop next runs, or when Tapsel sets the clipboard itself.
WaylandClipboard::Turn &WaylandClipboard::turn()
{
    const quint64 changes = changeCount();
    if (turn_ && turn_->changes == changes)
        return *turn_;
    const bool queued = turn_.has_value();
    turn_.emplace(Turn{});
    turn_->changes = changes;
    turn_->deadline = QDeadlineTimer(kContentsMs);
    if (!queued && QCoreApplication::instance())
        endTurnLater();
    return *turn_;
}

// A read lets the event loop run (Xwayland may be asking Tapsel's X11 side meanwhile): the
// turn outlasts those nested runs.
void WaylandClipboard::endTurnLater()
{
    QMetaObject::invokeMethod(
        turnEnds_.get(),
        [this] {
            if (reading_ > 0)
                endTurnLater();
            else
                turn_.reset();
        },
        Qt::QueuedConnection);
}

WaylandClient::Read WaylandClipboard::readOnce(const QString &mime)
{
    Turn &t = turn();
    if (const auto known = t.read.constFind(mime); known != t.read.constEnd())
        return *known;
    const quint64 changes = t.changes;
    WaylandClient::Read r;
    r.status = Status::TimedOut;
    if (!t.deadline.hasExpired()) {
        ++reading_;
        r = client_.read(which_, mime, kFormatBytes, t.deadline,
                         t.lapsed ? kStalledAnswerMs : kAnswerMs);
        --reading_;
    }
    // The turn ended meanwhile (Tapsel set the clipboard): nothing to remember it in.
    if (!turn_ || turn_->changes != changes)
        return r;
    turn_->lapsed = turn_->lapsed || r.status == Status::TimedOut;
    turn_->read.insert(mime, r);
    return r;
}

std::optional<QByteArray> WaylandClipboard::readFormat(const QString &mime)
{
    const WaylandClient::Read r = readOnce(mime);
    if (r.status == Status::Ok)
        return r.data;
    if (r.status == Status::TooLarge)
        qCWarning(lcWayland, "the %s's %s is larger than %lld bytes; left alone", name(which_),
                  qPrintable(quoted(mime.toUtf8())), qlonglong(kFormatBytes));
    return std::nullopt;
}

QStringList WaylandClipboard::formats() { return client_.types(which_); }

quint64 WaylandClipboard::changeCount()
{
    // What the compositor has said by now counts; the fd is read only when it has something.
    pollfd p{client_.fd(), POLLIN, 0};
    if (p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        client_.serve();
    return client_.clipboardChanges();
}

ClipboardContents WaylandClipboard::textFormats(const QString &text)
{
    ClipboardContents formats;
    for (const QString &type : textTypes())
        formats.append({type, type == QLatin1String("STRING") ? text.toLatin1() : text.toUtf8()});
    return formats;
}

ClipboardContents WaylandClipboard::all(Selection which, bool *whole)
{
    ClipboardContents out;
    bool allRead = true;
    const QDeadlineTimer budget = which == which_ ? turn().deadline : QDeadlineTimer(kContentsMs);
    qsizetype total = 0;
    bool lapsed = false;
    const QStringList types = client_.types(which);
    for (const QString &type : types) {
        // X11's protocol targets, which GTK offers on Wayland too: no owner answers them.
        if (isMetaTarget(type.toLatin1()))
            continue;
        if (budget.hasExpired()) {
            allRead = false;
            qCWarning(lcWayland, "the %s's %s was not read: its owner is too slow", name(which),
                      qPrintable(quoted(type.toUtf8())));
            continue;
        }
        const qsizetype limit = qMin(kFormatBytes, kTotalBytes - total);
        WaylandClient::Read r;
        if (which == which_) {
            r = readOnce(type);
            if (r.status == Status::Ok && r.data.size() > limit) {
                r.status = Status::TooLarge;
                r.data.clear();
            }
        } else {
            r = client_.read(which, type, limit, budget, lapsed ? kStalledAnswerMs : kAnswerMs);
        }
        switch (r.status) {
        case Status::Ok:
            out.append({type, r.data});
            total += r.data.size();
            break;
        case Status::TooLarge:
            allRead = false;
            qCWarning(lcWayland, "the %s's %s is larger than %lld bytes; left out", name(which),
                      qPrintable(quoted(type.toUtf8())), qlonglong(limit));
            break;
        case Status::TimedOut:
            lapsed = true;
            [[fallthrough]];
        case Status::Failed:
            allRead = false;
            qCWarning(lcWayland, "the %s's %s could not be read", name(which),
                      qPrintable(quoted(type.toUtf8())));
            break;
        }
    }
    if (whole)
        *whole = allRead;
    return out;
}

ClipboardContents WaylandClipboard::contents() { return all(which_, &whole_); }

void WaylandClipboard::setContents(const ClipboardContents &contents)
{
    turn_.reset();
    if (!client_.offer(which_, contents))
        qCWarning(lcWayland, "could not give the Wayland %s back", name(which_));
}

bool WaylandClipboard::copyPrimary()
{
    const ClipboardContents selected = all(Selection::Primary);
    return !selected.isEmpty() && client_.offer(Selection::Clipboard, selected);
}

FrontSide::FrontSide(WaylandClient &client, std::function<QString()> x11Front)
    : client_(client), x11Front_(std::move(x11Front))
{
}

std::optional<FocusedWindow> FrontSide::nativeFront()
{
    if (!client_.hasDataControl())
        return std::nullopt;
    // Without an X11 connection of Tapsel's own (Qt on Wayland), X11 programs are reached
    // like native ones: through Xwayland.
    const bool x11Side = bool(x11());
    auto focused = swayFocusedWindow();
    if (!focused)
        if (KWinFront *kwin = KWinFront::instance())
            focused = kwin->focused();
    if (focused) {
        if (focused->found && (!focused->xwayland || !x11Side))
            return focused;
        return std::nullopt;
    }
    // Without the compositor's word: no X11 window in front means a native one is.
    if (!x11Side || x11Front_().isEmpty()) {
        FocusedWindow unknown;
        unknown.found = true;
        return unknown;
    }
    return std::nullopt;
}

bool FrontSide::clipboardIsWaylands()
{
    if (!client_.hasDataControl())
        return false;
    const X11 x = x11();
    if (!x)
        return true; // no X11 side to speak of
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        x.connection, xcb_get_selection_owner(x.connection, atoms_.get(x.connection, "CLIPBOARD")),
        nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return true;
    const uint32_t wm =
        windowProperty32(x.connection, x.root, atoms_.get(x.connection, "_NET_SUPPORTING_WM_CHECK"),
                         XCB_ATOM_WINDOW)
            .value(0);
    // Windows of one X client share the bits above the server's resource mask.
    const uint32_t mask = xcb_get_setup(x.connection)->resource_id_mask;
    return wm != XCB_WINDOW_NONE && (owner->owner & ~mask) == (wm & ~mask);
}

Clipboard &RoutedClipboard::route()
{
    if (side_.nativeFront() || side_.clipboardIsWaylands())
        return wayland_;
    return x11_;
}

namespace {

constexpr qsizetype kRememberedContents = 8;

size_t hashOf(const ClipboardContents &contents)
{
    size_t h = qHash(contents.size());
    for (const ClipboardFormat &f : contents)
        h = qHashMulti(h, f.mime, f.data);
    return h;
}

} // namespace

// The copy made in between may have moved the clipboard to the other side (an X11 program's
// copy, when the user's clipboard was Wayland's): what was put aside goes back where it was.
ClipboardContents RoutedClipboard::contents()
{
    Clipboard &side = route();
    ClipboardContents out = side.contents();
    lastRead_ = &side;
    takenFrom_.prepend({hashOf(out), &side});
    if (takenFrom_.size() > kRememberedContents)
        takenFrom_.removeLast();
    return out;
}

// Either side's change is a change: the copy and the user's next copy may be on different sides.
// A change that the compositor carries over shows on both sides; it counts once, on the side
// where it was made. Counted on X11 as well, Tapsel's own emptying of a Wayland clipboard would
// look like the user's newer copy, and the clipboard put aside would never go back.
quint64 RoutedClipboard::changeCount()
{
    const quint64 x11 = x11_.changeCount();
    if (x11 != x11Seen_ && !side_.clipboardIsWaylands())
        x11Changes_ += x11 - x11Seen_;
    x11Seen_ = x11;
    return x11Changes_ + wayland_.changeCount();
}

void RoutedClipboard::setContents(const ClipboardContents &contents)
{
    const size_t h = hashOf(contents);
    for (const auto &[hash, side] : std::as_const(takenFrom_))
        if (hash == h)
            return side->setContents(contents);
    route().setContents(contents);
}

QString RoutedProcesses::GetFrontProcessCreator()
{
    if (const auto native = side_.nativeFront()) {
        lastNative_ = native;
        return native->appId;
    }
    return x11_.GetFrontProcessCreator();
}

int RoutedProcesses::PostCommandKeyEvent(bool down)
{
    if (down) {
        if (commandDown_)
            return 0;
        commandDown_ = true;
        const auto native = side_.nativeFront();
        if (!native) {
            target_ = Target::X11;
            return x11_.PostCommandKeyEvent(true);
        }
        // A terminal takes Ctrl+C as an interrupt. There, and where no key can be posted or
        // the program is not known, what is selected (the primary selection) is the copy.
        target_ = Target::Primary;
        if (!native_.copiesFromPrimary(*native) && native_.key(XKB_KEY_Control_L, true))
            target_ = Target::Keys;
        return 0;
    }
    if (!commandDown_)
        return 0;
    commandDown_ = false;
    switch (target_) {
    case Target::X11:
        return x11_.PostCommandKeyEvent(false);
    case Target::Keys:
        return native_.key(XKB_KEY_Control_L, false) ? 0 : -1;
    case Target::Primary:
        break;
    }
    return 0;
}

int RoutedProcesses::PostKeyEvent(const QString &key, int keyCode, bool down)
{
    const bool x11 = commandDown_ ? target_ == Target::X11 : !side_.nativeFront();
    if (x11)
        return x11_.PostKeyEvent(key, keyCode, down);
    uint32_t keysym = uint32_t(keysymForKeyCode(keyCode));
    if (!keysym && key.size() == 1)
        keysym = xkb_utf32_to_keysym(key.at(0).toLower().unicode());
    if (commandDown_ && target_ == Target::Primary) {
        if (down && keysym == XKB_KEY_c)
            native_.copyPrimary();
        return 0;
    }
    return keysym && native_.key(keysym, down) ? 0 : -1;
}

int RoutedProcesses::SetProcessWithCreatorFront(const QString &creator)
{
    if (lastNative_ && !creator.isEmpty() &&
        lastNative_->appId.compare(creator, Qt::CaseInsensitive) == 0)
        if (const auto done = native_.activate(*lastNative_))
            return *done ? 0 : -1;
    return x11_.SetProcessWithCreatorFront(creator);
}

bool WaylandInput::copiesFromPrimary(const FocusedWindow &front)
{
    return copyFromPrimary(front.appId, front.pid);
}

// sway focuses a window by its container; KWin, by the program's name, when its script runs.
std::optional<bool> WaylandInput::activate(const FocusedWindow &window)
{
    if (window.id)
        return swayCommand(QStringLiteral("[con_id=%1] focus").arg(window.id));
    if (KWinFront *kwin = KWinFront::instance(); kwin && kwin->activate(window.appId))
        return true;
    return std::nullopt;
}

} // namespace platform::wayland
