/*
 * Reads another program's X selection over a private xcb connection. ensureConnection connects,
 * interns the selection, INCR and property atoms, and creates an input-only requestor window. read
 * asks the owner to convert the selection into a property on that window, waits in waitFor for
 * SelectionNotify, then reads the property in one go or, for INCR, piece by piece on
 * PropertyNotify, bounded by a size limit and per-wait deadlines. targets and text are built on
 * read. The atom caches and the watched owner last only as long as the connection, while the
 * whileWaiting hook is one static shared by every reader.
 */
#include "linux/x11/xselectionreader.h"

#include <QDeadlineTimer>
#include <QSet>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <poll.h>

namespace platform::x11 {

namespace {

// Property reads go in pieces of this many bytes.
constexpr uint32_t kPieceBytes = 4u * 1024 * 1024;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// A function-local static, so every reader shares the one hook set through setWhileWaiting; an
// empty function means nothing runs.
std::function<void()> &whileWaiting()
{
    static std::function<void()> work;
    return work;
}

// The first event that matches, or null once the deadline passed, the connection broke or
// the owner's window went away.
template <typename Match>
xcb_generic_event_t *waitFor(xcb_connection_t *c, Match match, uint32_t owner, QDeadlineTimer until,
                             int servedFd, const std::function<void()> &service)
{
    // Queued events are drained first; unmatched ones are freed, and a DestroyNotify for the owner
    // ends the wait. Only then are the connection, the deadline and the hook checked before
    // polling.
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if (match(e))
                return e;
            // Masking with 0x7f drops the sent-event bit, so an event delivered through SendEvent
            // is recognised too.
            const bool gone = (e->response_type & 0x7f) == XCB_DESTROY_NOTIFY && owner &&
                              reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window == owner;
            std::free(e);
            if (gone)
                return nullptr;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        // remainingTime is -1 for a deadline that never expires and 0 once it has passed.
        const qint64 left = until.remainingTime();
        if (left == 0)
            return nullptr;
        if (whileWaiting())
            whileWaiting()();
        pollfd p[2]{{xcb_get_file_descriptor(c), POLLIN, 0}, {servedFd, POLLIN, 0}};
        // The poll never blocks longer than 100 ms, so the hook keeps running: 250 ms left waits
        // 100, 40 left waits 40, and -1 waits 100.
        const int wait = left < 0 || left > 100 ? 100 : int(left); // -1: no deadline
        // EINTR just goes round the loop again; any other poll error gives up.
        if (poll(p, servedFd >= 0 ? 2 : 1, wait) < 0 && errno != EINTR)
            return nullptr;
        // The service runs only when the served fd has input; readiness on the xcb fd simply leads
        // back to xcb_poll_for_event.
        if (servedFd >= 0 && (p[1].revents & POLLIN) && service)
            service();
    }
}

} // namespace

XSelectionReader::XSelectionReader(QByteArray selection) : selectionName_(std::move(selection)) {}

void XSelectionReader::setWhileWaiting(std::function<void()> work)
{
    whileWaiting() = std::move(work);
}

void XSelectionReader::serveWhileWaiting(int fd, std::function<void()> work)
{
    servedFd_ = fd;
    service_ = std::move(work);
}

XSelectionReader::~XSelectionReader() { dropConnection(); }

bool XSelectionReader::connected() { return ensureConnection(); }

bool XSelectionReader::ensureConnection()
{
    // A healthy connection is reused; a broken one is dropped, which also resets the requestor,
    // the watched owner and both atom caches before reconnecting.
    if (c_ && !xcb_connection_has_error(c_))
        return true;
    dropConnection();
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (!c_ || xcb_connection_has_error(c_)) {
        dropConnection();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Walks to the screen number xcb_connect reported; if the list runs out first, rem is 0 and
    // the connection is given up.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        dropConnection();
        return false;
    }
    root_ = it.data->root;
    clipboard_ = atom(selectionName_);
    incr_ = atom("INCR");
    // The property the owner is asked to write into on the requestor window.
    property_ = atom("_TAPSEL_SELECTION");
    renewRequestor();
    return !xcb_connection_has_error(c_);
}

void XSelectionReader::dropConnection()
{
    // Closing the connection lets the server destroy the requestor window, so only the id is reset
    // here.
    if (c_)
        xcb_disconnect(c_);
    c_ = nullptr;
    requestor_ = 0;
    watched_ = 0;
    atoms_.clear();
    names_.clear();
}

// A fresh window for the next request, so that a late answer to an abandoned one (or the
// rest of an abandoned INCR transfer) can never land in it.
void XSelectionReader::renewRequestor()
{
    if (requestor_)
        xcb_destroy_window(c_, requestor_);
    // A 1x1 input-only child of the root that selects PropertyChange, so INCR pieces arrive as
    // PropertyNotify events.
    requestor_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, 0, requestor_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Flushed so the window exists before a conversion request names it.
    xcb_flush(c_);
}

uint32_t XSelectionReader::atom(const QByteArray &name)
{
    auto it = atoms_.constFind(name);
    if (it != atoms_.constEnd())
        return *it;
    // Asking with only_if_exists 0 creates the atom when absent. A failed request returns 0 and is
    // not cached, so a later call tries again.
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!reply)
        return 0;
    atoms_.insert(name, reply->atom);
    names_.insert(reply->atom, name);
    return reply->atom;
}

QList<QByteArray> XSelectionReader::atomNames(const QList<uint32_t> &atoms)
{
    // Ask for every unknown name at once, then collect the answers.
    QList<std::pair<uint32_t, xcb_get_atom_name_cookie_t>> pending;
    for (uint32_t a : atoms)
        if (a && !names_.contains(a))
            pending.append({a, xcb_get_atom_name(c_, a)});
    // All requests were sent before any reply is awaited, costing one round trip rather than one
    // per atom. Atoms that fail or are 0 stay out of names_ and come out as empty names.
    for (const auto &[a, cookie] : pending) {
        XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, cookie, nullptr));
        if (reply)
            names_.insert(a, QByteArray(xcb_get_atom_name_name(reply.get()),
                                        xcb_get_atom_name_name_length(reply.get())));
    }
    QList<QByteArray> out;
    out.reserve(atoms.size());
    for (uint32_t a : atoms)
        out.append(names_.value(a));
    return out;
}

uint32_t XSelectionReader::owner()
{
    if (!ensureConnection())
        return 0;
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
    return reply ? reply->owner : 0;
}

void XSelectionReader::watch(uint32_t owner)
{
    // Skips a 0 owner and one already watched, so the event mask is changed only once per owner.
    if (!owner || owner == watched_)
        return;
    // Only this connection's own interest in the window changes; the owner sees nothing.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, owner, XCB_CW_EVENT_MASK, &mask);
    watched_ = owner;
}

bool XSelectionReader::ownedBy(uint32_t window, xcb_connection_t *connection)
{
    if (!window || !connection)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // A client's ids are its resource_id_base plus bits inside resource_id_mask: with base
    // 0x04000000 and mask 0x001FFFFF, window 0x04000123 matches.
    return setup && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool XSelectionReader::readProperty(QByteArray &out, QByteArray *type, qsizetype limit,
                                    bool *tooLarge)
{
    // Each request asks for kPieceBytes/4 units, so 4 MiB per piece.
    uint32_t offset = 0; // in 32-bit units, as the protocol counts
    for (;;) {
        XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_,
            xcb_get_property(c_, 0, requestor_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             kPieceBytes / 4),
            nullptr));
        if (!reply)
            return false;
        // An absent property ends the read as a success with nothing appended; for INCR that
        // yields an empty chunk, which ends the transfer.
        if (reply->type == XCB_NONE)
            break;
        const int length = xcb_get_property_value_length(reply.get());
        // The check covers everything gathered so far plus this piece; on excess the property is
        // still deleted before returning.
        if (length < 0 || out.size() + length > limit) {
            *tooLarge = true;
            xcb_delete_property(c_, requestor_, property_);
            xcb_flush(c_);
            return false;
        }
        // Rewritten for each piece, so the last piece's type is the one kept.
        if (type)
            *type = atomNames({reply->type}).value(0);
        out.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        // bytes_after 0 means the value is complete; the length 0 test stops an endless loop at an
        // unchanged offset.
        if (reply->bytes_after == 0 || length == 0)
            break;
        // A full 4 MiB piece moves the offset by 1048576 units.
        offset += uint32_t(length) / 4;
    }
    xcb_delete_property(c_, requestor_, property_);
    xcb_flush(c_);
    return true;
}

XSelectionReader::Result XSelectionReader::read(const QByteArray &target, qsizetype limit,
                                                int timeoutMs, QDeadlineTimer overall)
{
    Result r;
    if (!ensureConnection())
        return r;
    const uint32_t t = atom(target);
    if (!t)
        return r;
    // Fetching the owner is a round trip, so every event the server sent before its reply is
    // already queued for the drain below.
    const uint32_t ownerNow = owner();
    // What came before the owner's answer is past, above all the end of a window whose id X
    // has since handed to another program, maybe to this owner.
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(c_)) {
        if ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window == watched_)
            watched_ = 0;
        std::free(e);
    }
    if (!ownerNow) {
        r.status = Status::Refused;
        return r;
    }
    watch(ownerNow);
    // Later checks compare against this request's window, whatever renewRequestor does afterwards.
    const uint32_t requestor = requestor_;
    // A value left from an earlier request must not be taken for this answer.
    xcb_delete_property(c_, requestor, property_);
    xcb_convert_selection(c_, requestor, clipboard_, t, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);

    // Each wait gets the earlier of a fresh timeoutMs and the overall deadline: 2000 ms against
    // 500 ms left overall gives 500.
    auto deadline = [&] {
        const QDeadlineTimer wait(timeoutMs);
        return wait.deadline() < overall.deadline() ? wait : overall;
    };
    // Renewing the requestor sends late answers to a window no one reads; a broken connection
    // turns any status into Failed, and data is dropped.
    auto fail = [&](Status s) {
        renewRequestor();
        r.status = xcb_connection_has_error(c_) ? Status::Failed : s;
        r.data.clear();
        return r;
    };

    XcbPtr<xcb_generic_event_t> notify(waitFor(
        c_,
        [&](xcb_generic_event_t *e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(e);
            return n->requestor == requestor && n->selection == clipboard_ && n->target == t;
        },
        ownerNow, deadline(), servedFd_, service_));
    if (!notify)
        return fail(Status::TimedOut);
    // Property None is the owner declining this target.
    if (reinterpret_cast<xcb_selection_notify_event_t *>(notify.get())->property == XCB_NONE) {
        r.status = Status::Refused;
        return r;
    }

    // The size (or, for INCR, the announced size) before anything is read.
    XcbPtr<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr));
    if (!head)
        return fail(Status::Failed);
    // The one-unit head read gives the type plus bytes_after, enough to size the value without
    // fetching it.
    if (head->type == XCB_NONE) {
        r.status = Status::Refused;
        return r;
    }
    bool tooLarge = false;
    if (head->type != incr_) {
        // A head of 4 bytes with 996 bytes after gives a size of 1000.
        const qint64 size = qint64(xcb_get_property_value_length(head.get())) + head->bytes_after;
        if (size > limit) {
            xcb_delete_property(c_, requestor, property_);
            xcb_flush(c_);
            r.status = Status::TooLarge;
            return r;
        }
        head.reset();
        if (!readProperty(r.data, &r.type, limit, &tooLarge))
            return fail(tooLarge ? Status::TooLarge : Status::Failed);
        r.status = Status::Ok;
        return r;
    }

    // INCR: the owner sends pieces, each after we delete the previous one.
    if (xcb_get_property_value_length(head.get()) >= 4) {
        // The announced size is the value's first 32-bit number; when the value is shorter, no
        // check is made.
        const uint32_t announced =
            *static_cast<const uint32_t *>(xcb_get_property_value(head.get()));
        if (qint64(announced) > limit)
            return fail(Status::TooLarge);
    }
    head.reset();
    // Deleting the INCR property is what starts the owner sending pieces.
    xcb_delete_property(c_, requestor, property_);
    xcb_flush(c_);
    for (;;) {
        XcbPtr<xcb_generic_event_t> piece(waitFor(
            c_,
            [&](xcb_generic_event_t *e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
                return p->window == requestor && p->atom == property_ &&
                       p->state == XCB_PROPERTY_NEW_VALUE;
            },
            ownerNow, deadline(), servedFd_, service_));
        if (!piece)
            return fail(Status::TimedOut);
        QByteArray chunk;
        // The limit shrinks by what has arrived: with limit 1000 and 700 bytes read, the next
        // chunk may add at most 300.
        if (!readProperty(chunk, &r.type, limit - r.data.size(), &tooLarge))
            return fail(tooLarge ? Status::TooLarge : Status::Failed);
        // A zero-length piece marks the end of an INCR transfer.
        if (chunk.isEmpty())
            break;
        r.data += chunk;
    }
    r.status = Status::Ok;
    return r;
}

std::optional<QList<QByteArray>> XSelectionReader::targets(int timeoutMs, Status *status,
                                                           QDeadlineTimer overall, qsizetype most,
                                                           const QList<QByteArray> &always)
{
    // The list is capped at 1 MiB, room for 262144 atoms.
    const Result r = read("TARGETS", 1024 * 1024, timeoutMs, overall);
    if (status)
        *status = r.status;
    if (r.status != Status::Ok)
        return std::nullopt;
    QSet<uint32_t> wanted;
    for (const QByteArray &name : always)
        if (const uint32_t a = atom(name))
            wanted.insert(a);
    // An atom names one target: the same atom twice is the same name twice. Linear, however
    // long the list.
    const auto *p = reinterpret_cast<const uint32_t *>(r.data.constData());
    const qsizetype n = r.data.size() / 4;
    QSet<uint32_t> seen;
    // Capped at 65536 so a huge list does not reserve that much up front.
    seen.reserve(qMin<qsizetype>(n, 1 << 16));
    QList<uint32_t> kept;
    qsizetype others = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const uint32_t a = p[i];
        if (!a || seen.contains(a))
            continue;
        seen.insert(a);
        // With most 2, always {"image/png"} and a list A, B, image/png, C: A and B fill the quota,
        // image/png is kept as wanted, C is dropped.
        if (wanted.contains(a) || most < 0 || others < most) {
            kept.append(a);
            if (!wanted.contains(a))
                ++others;
        }
    }
    QList<QByteArray> names;
    names.reserve(kept.size());
    // Atoms whose names could not be fetched come back empty and are left out.
    for (QByteArray &name : atomNames(kept))
        if (!name.isEmpty())
            names.append(std::move(name));
    return names;
}

} // namespace platform::x11

namespace platform::x11 {

QString XSelectionReader::text(qsizetype limit, int timeoutMs, QDeadlineTimer overall)
{
    // Only a refusal moves on to the next target; a timeout, an oversize answer or a failure ends
    // the search at once.
    for (const char *target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
        const Result r = read(target, limit, timeoutMs, overall);
        if (r.status == Status::Ok) {
            // STRING is Latin-1; the other two targets are UTF-8.
            QString text = qstrcmp(target, "STRING") == 0 ? QString::fromLatin1(r.data)
                                                          : QString::fromUtf8(r.data);
            // Trailing NUL characters some owners include are cut off.
            while (text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        }
        if (r.status != Status::Refused)
            break;
    }
    return {};
}

} // namespace platform::x11
