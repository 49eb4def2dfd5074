// Data-control: the clipboard and the primary selection of native programs, read and offered
// without focus, and the pastes of Tapsel's own offers.
#include "linux/wayland/waylandclient.h"
#include "linux/wayland/waylandlisteners.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace platform::wayland {

namespace {

// Each write that makes progress restarts this budget, so it bounds one stall and not the whole
// paste: a reader that takes one byte every second keeps its paste alive.
constexpr int kAnswerMs = 3000;  // the longest a paste of ours may go without progress
// While whileWaiting_ is set, a read polls for at most this long before calling it, and then tries
// the pipe again.
constexpr int kWaitSliceMs = 10; // how often a waiting read lets the X11 side answer

// One paste of Tapsel's clipboard to another program, written as the reader takes it, from
// the event loop: a reader that asks and never reads holds nothing up. A request that makes no
// progress for its budget ends, its descriptor closed.
class PasteWriter : public QObject {
public:
    // The descriptor is made non-blocking so that a full pipe gives EAGAIN instead of stopping the
    // event loop; the writer then owns the descriptor.
    static void start(int fd, const QByteArray &data, QObject *parent)
    {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // The parent owns the writer until end() schedules its deletion, so nothing else keeps a
        // pointer to it.
        auto *w = new PasteWriter(fd, data, parent);
        w->write();
    }
    // end() swaps fd_ to -1 before closing it, so the descriptor is closed only once, whichever of
    // the two runs first.
    ~PasteWriter() override { closeFd(fd_); }

private:
    PasteWriter(int fd, const QByteArray &data, QObject *parent)
        : QObject(parent), fd_(fd), data_(data)
    {
    }
    // Writes until every byte is out, the pipe is full or the reader is gone. On EAGAIN it arms
    // the notifier and returns, and the notifier calls it again once the pipe can take more.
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
            // Covers a write of zero bytes and errors such as EPIPE: what is left of the paste is
            // dropped.
            break; // the reader left
        }
        end();
    }
    // The first call creates the notifier and connects the stall timer once; later calls only make
    // sure the timer runs.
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
        // Only progress restarts a running timer, so repeated EAGAINs cannot stretch the budget
        // past 3000 ms after the last byte written.
        if (!stall_.isActive())
            stall_.start(kAnswerMs);
    }
    // The notifier is disabled before the descriptor closes, so it cannot fire on a closed
    // descriptor. deleteLater is used because end() may run inside the notifier's or the timer's
    // own signal.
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
    // Offset of the next unwritten byte; it is also what the give-up warning reports.
    qsizetype at_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    QTimer stall_{this};
};

} // namespace

// A MIME type goes to whichever list holds this offer: its pending list before a selection event
// names it, or the selected slot's list once it has one.
void WaylandListeners::offerType(void *data, zwlr_data_control_offer_v1 *offer, const char *mime)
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

const zwlr_data_control_offer_v1_listener WaylandListeners::offerListener{offerType};

// Every new offer starts with an empty pending list, which fills as offerType runs until a
// selection event takes it.
void WaylandListeners::dataOffer(void *data, zwlr_data_control_device_v1 *,
                                 zwlr_data_control_offer_v1 *offer)
{
    WaylandClient *c = self(data);
    c->pending_.insert(offer, {});
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, c);
}

// A null offer empties the slot. take() removes the offer's entry from pending_, so a selected
// offer is listed in only one place.
void WaylandListeners::select(WaylandClient *c, WaylandClient::Offer &slot,
                              zwlr_data_control_offer_v1 *offer)
{
    // A repeated selection of the same offer must not destroy the offer it is about to keep.
    if (slot.offer && slot.offer != offer)
        zwlr_data_control_offer_v1_destroy(slot.offer);
    slot.offer = offer;
    slot.types = offer ? c->pending_.take(offer) : QStringList();
}

void WaylandListeners::selection(void *data, zwlr_data_control_device_v1 *,
                                 zwlr_data_control_offer_v1 *offer)
{
    WaylandClient *c = self(data);
    // While a source of ours holds the clipboard, this event is our own selection coming back;
    // losing that source is counted in cancelled() instead.
    if (!c->ownClipboard_.source)
        ++c->clipboardChanges_;
    select(c, c->clipboard_, offer);
}

void WaylandListeners::primarySelection(void *data, zwlr_data_control_device_v1 *,
                                        zwlr_data_control_offer_v1 *offer)
{
    // Changes of the primary selection are never counted.
    select(self(data), self(data)->primary_, offer);
}

void WaylandListeners::finished(void *data, zwlr_data_control_device_v1 *device)
{
    WaylandClient *c = self(data);
    zwlr_data_control_device_v1_destroy(device);
    c->dataDevice_ = nullptr;
}

const zwlr_data_control_device_v1_listener WaylandListeners::deviceListener{
    dataOffer, selection, finished, primarySelection};

// The descriptor passes to answer(), which either hands it to a PasteWriter or closes it.
void WaylandListeners::send(void *data, zwlr_data_control_source_v1 *source, const char *mime,
                            int fd)
{
    self(data)->answer(source, mime, fd);
}

void WaylandListeners::cancelled(void *data, zwlr_data_control_source_v1 *source)
{
    WaylandClient *c = self(data);
    // Counted here because selection() does not count while our source is set.
    if (c->ownClipboard_.source == source)
        ++c->clipboardChanges_; // another program took the clipboard from us
    for (WaylandClient::Source *s : {&c->ownClipboard_, &c->ownPrimary_})
        if (s->source == source)
            c->dropSource(*s);
}

const zwlr_data_control_source_v1_listener WaylandListeners::sourceListener{send, cancelled};

WaylandClient::Offer *WaylandClient::current(Selection which)
{
    return which == Selection::Clipboard ? &clipboard_ : &primary_;
}

QStringList WaylandClient::types(Selection which)
{
    // The roundtrip handles selection events that are already queued, so the types match the
    // compositor's current offer.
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
                // Example: a 70-byte format read with a limit of 64 gives TooLarge and no data.
                r.status = f.data.size() > limit ? Read::Status::TooLarge : Read::Status::Ok;
                if (r.status == Read::Status::Ok)
                    r.data = f.data;
                return r;
            }
        // Our source lacks this type: r is returned as it was built.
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
    // A negative answerMs means no limit on waiting for the first byte.
    const QDeadlineTimer answer =
        answerMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(answerMs);
    zwlr_data_control_offer_v1_receive(o->offer, mime.toUtf8().constData(), fds[1]);
    // Our copy of the write end is closed after the request is sent, so a read returns 0 once the
    // owner closes its own copy.
    flush();
    ::close(fds[1]);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // The limit is checked before appending. Example: with a limit of 100 and a first read
            // of 150 bytes, the result is TooLarge and empty.
            if (r.data.size() + n > limit) {
                r.status = Read::Status::TooLarge;
                r.data.clear();
                break;
            }
            r.data.append(buffer, n);
            continue;
        }
        // End of the pipe means success, and empty data is a valid result.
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
        // Before the first byte, the earlier of the two deadlines applies; after it, only the
        // overall one. Example: with 6000 ms left and answerMs 200, the owner has 200 ms to start.
        const qint64 left = (r.data.isEmpty() ? qMin(deadline, answer) : deadline).remainingTime();
        const int slice = whileWaiting_ ? kWaitSliceMs : -1;
        // A negative remaining time means Forever: the wait is then the slice, or -1 for an
        // unbounded poll. Example: 35 ms left with a 10 ms slice waits 10 ms, and 5 ms left waits
        // 5 ms.
        const int wait = left < 0 ? slice : slice < 0 ? int(left) : int(qMin<qint64>(left, slice));
        // An expired deadline and a failed poll both end the read as TimedOut, with any partial
        // data discarded.
        if (left == 0 || (::poll(&p, 1, wait) < 0 && errno != EINTR)) {
            r.status = Read::Status::TimedOut;
            r.data.clear();
            break;
        }
        // The slice ran out with nothing to read: the callback runs, then the loop reads again.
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

// The source is matched against our two own sources, and the MIME type against its stored formats.
// An unknown request gets its descriptor closed, so the requester reads nothing.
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
    // Empty formats leave next.source null, so the selection below is cleared.
    if (!formats.isEmpty()) {
        next.source = zwlr_data_control_manager_v1_create_data_source(dataManager_);
        zwlr_data_control_source_v1_add_listener(next.source, &WaylandListeners::sourceListener,
                                                 this);
        QStringList offered;
        for (const ClipboardFormat &f : formats) {
            // Empty and repeated types are skipped, so the first format with a given type is the
            // one offered and answered.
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
    // The old source is released only after the new selection is requested; next then serves
    // answer() and read().
    dropSource(own(which));
    own(which) = next;
    return roundtrip();
}

} // namespace platform::wayland
