/*
 * Keeps what Tapsel put on the clipboard alive after Tapsel exits. On X11 it first asks a running
 * clipboard manager to take the CLIPBOARD over with SAVE_TARGETS, while Qt keeps answering that
 * manager's requests. When there is no manager, or it does not save, the formats are taken from
 * Qt, or else from the Wayland client's own clipboard. They go to a separate keeper program:
 * encodeContents writes them into a pipe to its stdin, and the keeper must answer "ok" on stdout
 * within kStartMs. serveX11Clipboard and serveWaylandClipboard hold given contents in a process of
 * their own until another program takes the clipboard, and call ready once they hold it.
 */
#include "linux/desktop/clipboardkeeper.h"

#include "linux/desktop/linuxplatform.h"
#include "linux/desktop/syslogdiagnostics.h"
#include "linux/wayland/waylandclient.h"
#include "linux/x11/qtclipboard.h"
#include "linux/x11/x11util.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Passed to posix_spawn so the keeper inherits this process's environment, and with it the display
// that xcb_connect(nullptr) or the Wayland connection will find.
extern char **environ;

namespace platform::desktop {

using wayland::WaylandClient;
using x11::isMetaTarget;
using x11::XcbReply;

namespace {

constexpr quint32 kMagic = 0x544b4331; // "TKC1"
constexpr int kStartMs = 5000;         // for the keeper to read everything and take over
// A clipboard manager that takes the clipboard over starts asking for it at once; one that
// never answers must not hold Tapsel's exit for long.
constexpr int kManagerAnswersMs = 2000;
constexpr int kManagerSavesMs = 10000; // to read every format

// Looked up first beside the running executable, then in TAPSEL_LIBEXECDIR when the build defines
// it.
const char *const kKeeperName = "tapsel-keep-clipboard";

// Empty when neither place holds an executable file; keepClipboardAfterExit then warns and lets
// the clipboard go.
QString keeperProgram()
{
    QString beside =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kKeeperName);
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef TAPSEL_LIBEXECDIR
    QString installed = QStringLiteral(TAPSEL_LIBEXECDIR "/%1").arg(kKeeperName);
    if (QFileInfo(installed).isExecutable())
        return installed;
#endif
    return {};
}

// Interns the name, creating the atom if needed (only_if_exists is 0); XCB_ATOM_NONE when the
// request fails, which add() in serveX11Clipboard then skips.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A failed reply counts as unowned, so no handover to a clipboard manager is tried.
bool ownedByAnyone(xcb_connection_t *c, xcb_atom_t selection)
{
    XcbReply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

// Loops over short writes and retries on EINTR; a write that returns 0 or fails with another error
// ends with false.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// The layout is the magic, the count, then each format's mime and data, all through QDataStream
// and in the order given. Example: empty contents encode to 8 bytes, the two quint32 header
// fields.
QByteArray encodeContents(const ClipboardContents &contents)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kMagic << quint32(contents.size());
    for (const ClipboardFormat &f : contents)
        out << f.mime << f.data;
    return bytes;
}

// Rejects a wrong magic, a format cut short and any bytes left after the last format. A stream
// that stops early, such as a partly read pipe, therefore gives nullopt and never a partial list.
std::optional<ClipboardContents> decodeContents(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 magic = 0, count = 0;
    in >> magic >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return std::nullopt;
    ClipboardContents out;
    for (quint32 i = 0; i < count; ++i) {
        ClipboardFormat f;
        in >> f.mime >> f.data;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        out.append(f);
    }
    if (!in.atEnd())
        return std::nullopt;
    return out;
}

namespace {

// Watches Qt's X events while the clipboard manager saves: its requests for the clipboard are
// Qt's to answer; its answer to SAVE_TARGETS ends the wait.
class ManagerSave final : public QAbstractNativeEventFilter {
public:
    // requestor is the window that asked for the conversion, manager is the CLIPBOARD_MANAGER
    // selection and clipboard is the CLIPBOARD selection whose requests show that the manager is
    // at work.
    ManagerSave(xcb_window_t requestor, xcb_atom_t manager, xcb_atom_t clipboard)
        : requestor_(requestor), manager_(manager), clipboard_(clipboard)
    {
    }
    // Requests for CLIPBOARD only set asked and return false, so Qt still receives and answers
    // them. Only the matching SelectionNotify is consumed; its property is NONE when the manager
    // refuses.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *ev = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client, which is how the manager's
        // SelectionNotify arrives, so it is masked off before the type is compared.
        const uint8_t kind = ev->response_type & 0x7f;
        if (kind == XCB_SELECTION_REQUEST &&
            reinterpret_cast<const xcb_selection_request_event_t *>(ev)->selection == clipboard_) {
            asked = true;
            return false;
        }
        // The fields are read only after the kind check passes, through the short-circuit of the
        // condition below.
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(ev);
        if (kind != XCB_SELECTION_NOTIFY || notify->requestor != requestor_ ||
            notify->selection != manager_)
            return false;
        answered = true;
        saved = notify->property != XCB_ATOM_NONE;
        loop.quit();
        return true;
    }
    QEventLoop loop;
    // asked: the manager has started reading the clipboard; answered: its reply came; saved: the
    // reply named a property.
    bool asked = false, answered = false, saved = false;

private:
    xcb_window_t requestor_;
    xcb_atom_t manager_, clipboard_;
};

// Only the X events turn while Tapsel hands the clipboard over: a second launch on the socket
// or a key must not start a print after the quit.
constexpr auto kHandOverEvents =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

// Asks the clipboard manager to take over the clipboard Tapsel owns (SAVE_TARGETS) while Qt
// still answers its requests. True once it says it holds everything; false when it refuses or
// does not answer in time.
bool handToClipboardManager(xcb_connection_t *c, xcb_atom_t manager)
{
    // The window only serves as the requestor of the conversion and is destroyed afterwards.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    ManagerSave save(window, manager, atom(c, "CLIPBOARD"));
    // Installed before the request is flushed, so the reply cannot slip past the filter.
    QCoreApplication::instance()->installNativeEventFilter(&save);
    // No list of targets on the property: the manager saves every one.
    xcb_convert_selection(c, window, manager, atom(c, "SAVE_TARGETS"),
                          atom(c, "_TAPSEL_SAVE_TARGETS"), XCB_CURRENT_TIME);
    xcb_flush(c);
    // Quits at kManagerAnswersMs only if the manager has not asked for any data yet. Example: a
    // manager that asks at 300 ms and answers at 4 s gets to finish; one that never asks ends the
    // wait at 2 s.
    QTimer silent;
    silent.setSingleShot(true);
    QObject::connect(&silent, &QTimer::timeout, &save.loop, [&save] {
        if (!save.asked)
            save.loop.quit();
    });
    silent.start(kManagerAnswersMs);
    // Hard limit for a manager that keeps reading but never answers.
    QTimer::singleShot(kManagerSavesMs, &save.loop, &QEventLoop::quit);
    if (!save.answered)
        save.loop.exec(kHandOverEvents);
    // The filter lives on this stack frame and must be removed before the function returns.
    QCoreApplication::instance()->removeNativeEventFilter(&save);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    if (!save.saved)
        platformWarning(save.answered
                            ? QStringLiteral("The clipboard manager refused the clipboard")
                            : QStringLiteral("The clipboard manager did not answer"));
    return save.saved;
}

// Until Qt has seen that another program holds the clipboard now, or a moment has passed: Qt
// would otherwise offer it to the clipboard manager once more as it closes the display.
void letQtSeeTheNewOwner(const QClipboard *cb)
{
    // Waits at most one second, blocking at most 20 ms per round of events.
    const QDeadlineTimer deadline(1000);
    while (cb->ownsClipboard() && !deadline.hasExpired())
        QCoreApplication::processEvents(kHandOverEvents, 20);
}

// The X CLIPBOARD, when Tapsel owns it and no clipboard manager took it over.
std::optional<ClipboardContents> x11ClipboardToKeep()
{
    // Only Qt's xcb platform has an X connection to read from.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QClipboard *cb = QGuiApplication::clipboard();
    if (!x11 || !x11->connection() || !cb->ownsClipboard())
        return std::nullopt;
    ClipboardContents contents;
    // Empty format names and the formats isMetaTarget picks out are left out, so only real data is
    // kept.
    if (const QMimeData *md = cb->mimeData(QClipboard::Clipboard))
        for (const QString &f : md->formats())
            if (!f.isEmpty() && !isMetaTarget(f.toLatin1()))
                contents.append({f, md->data(f)});
    // The contents are read before the handover. They are returned only when there is no manager,
    // or when it refused or stayed silent.
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t manager = atom(c, "CLIPBOARD_MANAGER");
    // When ownedByAnyone fails, handToClipboardManager is never called.
    if (ownedByAnyone(c, manager) && handToClipboardManager(c, manager)) {
        letQtSeeTheNewOwner(cb);
        return std::nullopt;
    }
    return contents;
}

} // namespace

void keepClipboardAfterExit()
{
    // X11 comes first. When it gives nothing (not xcb, not owned, saved by a manager, or no
    // formats), the Wayland client's own clipboard is tried, and side is set to match.
    std::optional<ClipboardContents> kept = x11ClipboardToKeep();
    KeeperSide side = KeeperSide::X11;
    if (!kept || kept->isEmpty()) {
        WaylandClient *client = waylandClient();
        kept = client ? client->ownClipboard() : std::nullopt;
        side = KeeperSide::Wayland;
    }
    if (!kept || kept->isEmpty())
        return;
    const QString program = keeperProgram();
    if (program.isEmpty()) {
        platformWarning(QStringLiteral("%1 was not found: the clipboard goes with Tapsel")
                            .arg(QLatin1String(kKeeperName)));
        return;
    }
    // After the keeper has claimed the X clipboard, Qt must notice it no longer owns it, or it
    // would offer the clipboard to the manager again as it closes the display.
    if (startKeeper(program, side, *kept) && side == KeeperSide::X11)
        letQtSeeTheNewOwner(QGuiApplication::clipboard());
}

// Both pipes are close-on-exec, so only the ends duplicated onto stdin and stdout reach the
// keeper.
bool startKeeper(const QString &program, KeeperSide side, const ClipboardContents &contents)
{
    int toKeeper[2] = {-1, -1}, fromKeeper[2] = {-1, -1};
    if (::pipe2(toKeeper, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromKeeper, O_CLOEXEC) != 0) {
        ::close(toKeeper[0]);
        ::close(toKeeper[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toKeeper[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromKeeper[1], 1);
    // SETSID and SETSIGDEF take effect only through the flags set below; the sigset alone does
    // nothing.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own, so the end of Tapsel's terminal or session scope spares it, and
    // the signals Tapsel handles or ignores back to their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    const QByteArray path = QFile::encodeName(program);
    // The keeper's only argument tells it which clipboard to serve.
    QByteArray where = side == KeeperSide::Wayland ? "wayland" : "x11";
    char *argv[] = {const_cast<char *>(path.constData()), where.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number and does not set errno; 0 means the child started.
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(toKeeper[0]);
    ::close(fromKeeper[1]);
    bool ok = false;
    if (spawned == 0) {
        // Closing right after the write marks the end of the contents for the keeper.
        ok = writeAll(toKeeper[1], encodeContents(contents));
        ::close(toKeeper[1]);
        toKeeper[1] = -1;
        // It says "ok" once it holds the clipboard.
        QByteArray answer;
        const QDeadlineTimer deadline(kStartMs);
        // Reads until a newline, EOF, a read error or the kStartMs deadline. A poll timeout gives
        // ready 0, so n is 0 and the loop ends. Example: "ok\n" succeeds, "no\n" or silence fails.
        while (ok && !answer.contains('\n')) {
            pollfd p{fromKeeper[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
            if (ready < 0 && errno == EINTR)
                continue;
            char buf[16];
            const ssize_t n = ready > 0 ? ::read(fromKeeper[0], buf, sizeof buf) : 0;
            if (n <= 0)
                break;
            answer.append(buf, n);
        }
        ok = ok && answer.startsWith("ok\n");
    }
    // Still open only when the spawn failed.
    if (toKeeper[1] >= 0)
        ::close(toKeeper[1]);
    ::close(fromKeeper[0]);
    if (!ok)
        platformWarning(QStringLiteral("The clipboard could not be handed to %1: it goes with "
                                       "Tapsel")
                            .arg(QLatin1String(kKeeperName)));
    return ok;
}

namespace {

// One answer too large for a single property, handed over piece by piece (INCR).
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray data;
    qsizetype offset = 0;
    bool done = false;
};

struct Served {
    xcb_atom_t type;
    QByteArray data;
};

} // namespace

// Returns 1 when the display cannot be opened, the connection ends before a timestamp arrives, or
// the claim does not hold. It returns 0 once another program takes the clipboard or the connection
// closes. ready runs only after ownership has been read back.
int serveX11Clipboard(const ClipboardContents &contents, const std::function<void()> &ready)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c))
        return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the default display's screen, stopping early if fewer screens exist.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_window_t window = xcb_generate_id(c);
    // PropertyChange is selected for the timestamp trick below.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS"),
                     timestampTarget = atom(c, "TIMESTAMP"), incr = atom(c, "INCR"),
                     utf8 = atom(c, "UTF8_STRING");

    // Every format under its own name; plain text also under the X text targets.
    QHash<xcb_atom_t, Served> served;
    QList<xcb_atom_t> order;
    // The first entry for a target wins; order keeps the targets in contents order for the TARGETS
    // reply.
    auto add = [&](xcb_atom_t target, xcb_atom_t type, const QByteArray &data) {
        if (target == XCB_ATOM_NONE || served.contains(target))
            return;
        served.insert(target, {type, data});
        order.append(target);
    };
    for (const ClipboardFormat &f : contents) {
        const xcb_atom_t a = atom(c, f.mime.toUtf8());
        add(a, a, f.data);
    }
    // Text is also offered under UTF8_STRING, TEXT, STRING and text/plain;charset=utf-8. A format
    // already stored under one of these names keeps its own data, because add() ignores
    // duplicates.
    for (const ClipboardFormat &f : contents)
        if (f.mime == QLatin1String(kTextMime) ||
            f.mime.compare(QLatin1String("text/plain;charset=utf-8"), Qt::CaseInsensitive) == 0) {
            add(utf8, utf8, f.data);
            add(atom(c, "TEXT"), utf8, f.data);
            add(XCB_ATOM_STRING, XCB_ATOM_STRING, QString::fromUtf8(f.data).toLatin1());
            add(atom(c, "text/plain;charset=utf-8"), atom(c, "text/plain;charset=utf-8"), f.data);
        }

    // The server's time, from a property change of our own: a claim at CurrentTime could
    // lose to an older one.
    const QByteArray stamp = "tapsel";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_TAPSEL_KEEPER"),
                        XCB_ATOM_STRING, 8, uint32_t(stamp.size()), stamp.constData());
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Events other than our PropertyNotify are discarded while waiting.
    while (time == XCB_CURRENT_TIME) {
        xcb_generic_event_t *ev = xcb_wait_for_event(c);
        if (!ev)
            return 1;
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t *>(ev)->time;
        std::free(ev);
    }
    xcb_set_selection_owner(c, window, clipboard, time);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    // The claim can lose to a newer one, so the owner is read back instead of trusted.
    if (!owner || owner->owner != window)
        return 1;
    if (ready)
        ready();

    // The maximum request length is counted in 4-byte units. Example: 65535 units give 262140
    // bytes, and the chunk is 262140 − 1024 = 261116 bytes, below the 256 KiB cap.
    const uint32_t maxRequest = xcb_get_maximum_request_length(c) * 4;
    const qsizetype chunk = qMin<qsizetype>(256 * 1024, qsizetype(maxRequest) - 1024);
    QList<Transfer> transfers;
    auto put = [c](xcb_window_t w, xcb_atom_t property, xcb_atom_t type, QByteArrayView bytes) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(bytes.size()),
                            bytes.data());
    };
    while (xcb_generic_event_t *ev = xcb_wait_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR &&
            reinterpret_cast<xcb_selection_clear_event_t *>(ev)->selection == clipboard) {
            std::free(ev);
            break; // another program took the clipboard: the work is done
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto *req = reinterpret_cast<xcb_selection_request_event_t *>(ev);
            // A requestor that names no property gets the answer in a property named after the
            // target.
            const xcb_atom_t property = req->property ? req->property : req->target;
            const auto found = served.constFind(req->target);
            // Only CLIPBOARD requests for TARGETS, TIMESTAMP or a served target get data; every
            // other request is refused.
            const bool answered = req->selection == clipboard &&
                                  (req->target == targets || req->target == timestampTarget ||
                                   found != served.constEnd());
            if (answered && req->target == targets) {
                // TARGETS and TIMESTAMP are listed first, then each served target in order.
                QList<xcb_atom_t> all = {targets, timestampTarget};
                all += order;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                    XCB_ATOM_ATOM, 32, uint32_t(all.size()), all.constData());
            } else if (answered && req->target == timestampTarget) {
                // The claim's own server time, not the time of the request.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                    XCB_ATOM_INTEGER, 32, 1, &time);
            } else if (answered && found->data.size() > chunk) {
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &events);
                // Sizes above 32 bits are clamped to fit the 32-bit INCR value.
                const uint32_t size = uint32_t(qMin<qsizetype>(found->data.size(), UINT32_MAX));
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1,
                                    &size);
                transfers.append({req->requestor, property, found->type, found->data});
            } else if (answered) {
                put(req->requestor, property, found->type, found->data);
            }
            // Each request gets a SelectionNotify; property NONE tells the requestor it was
            // refused.
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = req->time;
            notify.requestor = req->requestor;
            notify.selection = req->selection;
            notify.target = req->target;
            notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
            xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *pn = reinterpret_cast<xcb_property_notify_event_t *>(ev);
            // Example with a 256 KiB chunk and 600 KiB of data: the deletions are answered with
            // 256, 256 and 88 KiB pieces, then an empty piece that sets done. The next deletion
            // removes the transfer.
            if (pn->state == XCB_PROPERTY_DELETE)
                for (qsizetype i = 0; i < transfers.size(); ++i) {
                    Transfer &t = transfers[i];
                    if (t.requestor != pn->window || t.property != pn->atom)
                        continue;
                    if (t.done) {
                        transfers.removeAt(i);
                        break;
                    }
                    // The next piece; an empty one ends the transfer.
                    const QByteArrayView piece = QByteArrayView(t.data).sliced(
                        t.offset, qMin(chunk, t.data.size() - t.offset));
                    put(t.requestor, t.property, t.type, piece);
                    t.offset += piece.size();
                    t.done = piece.isEmpty();
                    break;
                }
        }
        std::free(ev);
        // Each answer is flushed at once, since this loop only wakes up for the next event.
        xcb_flush(c);
    }
    // Reached on SelectionClear or when xcb_wait_for_event returns null because the connection
    // broke.
    xcb_disconnect(c);
    return 0;
}

// Returns 1 without a Wayland connection, without data control, or when the offer fails. Otherwise
// it runs QCoreApplication's event loop and returns its exit code, so a QCoreApplication must
// exist.
int serveWaylandClipboard(const ClipboardContents &contents, const std::function<void()> &ready)
{
    const std::unique_ptr<WaylandClient> client = WaylandClient::connect();
    if (!client || !client->hasDataControl() ||
        !client->offer(WaylandClient::Selection::Clipboard, contents))
        return 1;
    // The change count right after our own offer; any later change means another program set the
    // clipboard.
    const quint64 taken = client->clipboardChanges();
    if (ready)
        ready();
    // Until another program sets the clipboard, or the compositor has gone; the pastes are
    // answered meanwhile.
    QTimer watch;
    // Checked every 200 ms: a new change count, no clipboard of our own any more, or lost data
    // control ends the loop.
    QObject::connect(&watch, &QTimer::timeout, [&client, taken] {
        if (client->clipboardChanges() != taken || !client->ownClipboard() ||
            !client->hasDataControl())
            QCoreApplication::quit();
    });
    watch.start(200);
    return QCoreApplication::exec();
}

} // namespace platform::desktop
