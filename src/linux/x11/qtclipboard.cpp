#include "linux/x11/qtclipboard.h"

#include "linux/desktop/linuxplatform.h"
#include "linux/desktop/syslogdiagnostics.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <numeric>

namespace platform::x11 {

using desktop::platformWarning;
using desktop::quoted;

namespace {

using Status = XSelectionReader::Status;

const QString kPlain = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
const QString kPng = QStringLiteral("image/png");
const QString kQtImage = QStringLiteral("application/x-qt-image");

// The targets that carry plain text, best first; -1 for any other.
int textRank(const QByteArray &name)
{
    if (name == "UTF8_STRING")
        return 0;
    if (name == "text/plain")
        return 1;
    if (name == "STRING")
        return 2;
    if (name == "TEXT")
        return 3;
    return -1;
}

// Read first when the time runs short: text, its styles, a picture.
int readRank(const QString &mime)
{
    if (mime == kPlain)
        return 0;
    if (mime == kHtml)
        return 1;
    if (mime == kPng)
        return 2;
    return 3;
}

} // namespace

// Targets that are no data: the protocol's own, requests with side effects (DELETE takes the
// selection away), and ids of server resources that mean nothing once the owner is gone.
bool isMetaTarget(const QByteArray &name)
{
    static const QList<QByteArray> meta{
        "TARGETS",         "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",   "INSERT_SELECTION",
        "INSERT_PROPERTY", "PIXMAP",    "BITMAP",   "DRAWABLE",     "COLORMAP", "CLIENT_WINDOW"};
    return meta.contains(name);
}

QtClipboard::QtClipboard(QClipboard::Mode mode)
    : reader_(mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD"), mode_(mode),
      name_(mode == QClipboard::Selection ? QStringLiteral("The selection")
                                          : QStringLiteral("The clipboard"))
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            qtConnection_ = x11->connection();
        useX_ = qtConnection_ && reader_.connected();
    }
    // Another program taking the clipboard, as Qt hears of it (XFixes, or the loss of its own
    // claim); Tapsel's own sets are the ones made while it owns the clipboard.
    QClipboard *cb = QGuiApplication::clipboard();
    heard_ = QObject::connect(cb, &QClipboard::changed, cb, [this, cb](QClipboard::Mode changed) {
        const bool own = mode_ == QClipboard::Selection ? cb->ownsSelection() : cb->ownsClipboard();
        if (changed == mode_ && !own)
            ++changes_;
    });
}

QtClipboard::~QtClipboard() { QObject::disconnect(heard_); }

QtClipboard::Source QtClipboard::source()
{
    owner_ = 0;
    if (!useX_)
        return Source::Qt;
    owner_ = reader_.owner();
    if (!owner_)
        return reader_.connected() ? Source::Empty : Source::Qt;
    return XSelectionReader::ownedBy(owner_, qtConnection_) ? Source::Qt : Source::X;
}

const QMimeData *QtClipboard::qtData() const
{
    return QGuiApplication::clipboard()->mimeData(mode_);
}

int QtClipboard::replyMs() const
{
    const bool stalled = owner_ && owner_ == stalledOwner_ && stalledSince_.isValid() &&
                         stalledSince_.elapsed() < limits.stalledForMs;
    return stalled ? limits.stalledReplyMs : limits.replyMs;
}

// An owner that let one answer lapse gets only short waits for a while, even if it answers
// some requests (its list of targets, say) but not others.
void QtClipboard::noteAnswer(Status status)
{
    if (status != Status::TimedOut)
        return;
    stalledOwner_ = owner_;
    stalledSince_.start();
}

// The turn ends when the event loop next runs: the next handler asks the owner afresh.
QtClipboard::Turn &QtClipboard::turn()
{
    if (turn_ && turn_->owner == owner_)
        return *turn_;
    const bool queued = turn_.has_value();
    turn_.emplace(Turn{});
    turn_->owner = owner_;
    turn_->deadline = QDeadlineTimer(limits.turnMs);
    if (!queued && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            turnEnds_.get(), [this] { turn_.reset(); }, Qt::QueuedConnection);
    return *turn_;
}

void QtClipboard::giveUp(const QString &why, const QStringList &unread)
{
    Turn &t = turn();
    t.gaveUp = true;
    if (t.told)
        return;
    t.told = true;
    // Once for an owner, not again for each handler of the same command.
    if (t.owner == toldOwner_ && toldSince_.isValid() && toldSince_.elapsed() < limits.stalledForMs)
        return;
    toldOwner_ = t.owner;
    toldSince_.start();
    QString line =
        QStringLiteral("%1's owner (window 0x%2) %3").arg(name_, QString::number(t.owner, 16), why);
    if (!unread.isEmpty()) {
        QStringList names;
        for (const QString &mime : unread.first(qMin<qsizetype>(unread.size(), 5)))
            names.append(quoted(mime.toUtf8(), 40));
        line += QStringLiteral("; not kept: %1").arg(names.join(QStringLiteral(", ")));
        if (unread.size() > names.size())
            line += QStringLiteral(" and %1 more").arg(unread.size() - names.size());
    }
    platformWarning(line);
}

const QList<QtClipboard::Offer> &QtClipboard::xOffers()
{
    Turn &t = turn();
    if (t.offers)
        return *t.offers;
    t.offers.emplace();
    if (t.gaveUp || t.deadline.hasExpired()) // an owner that failed to answer: no offers
        return *t.offers;
    Status status = Status::Failed;
    static const QList<QByteArray> always = {
        "UTF8_STRING", "text/plain", "STRING", "TEXT", "text/html", "application/x-qt-richtext",
        "image/png"};
    // Room for the meta targets besides the formats that are kept.
    const auto names = reader_.targets(replyMs(), &status, t.deadline, limits.formats + 16, always);
    noteAnswer(status);
    if (!names) {
        if (status == Status::TimedOut || status == Status::Failed)
            giveUp(QStringLiteral("did not say in time what it offers"));
        return *t.offers;
    }
    QList<Offer> &offers = *t.offers;
    qsizetype textAt = -1;
    for (const QByteArray &name : *names) {
        if (isMetaTarget(name))
            continue;
        const int rank = textRank(name);
        if (rank < 0) {
            offers.append({QString::fromLatin1(name), {name}});
            continue;
        }
        if (textAt < 0) {
            textAt = offers.size();
            offers.append({kPlain, {}});
        }
        QList<QByteArray> &targets = offers[textAt].targets;
        auto at = std::find_if(targets.begin(), targets.end(),
                               [rank](const QByteArray &t) { return textRank(t) > rank; });
        targets.insert(at, name);
    }
    if (offers.size() > limits.formats) {
        // Keep the formats that matter most: text, its styles, a picture, then the rest.
        std::stable_sort(offers.begin(), offers.end(), [](const Offer &a, const Offer &b) {
            return readRank(a.mime) < readRank(b.mime);
        });
        platformWarning(QStringLiteral("%1 offers more than %2 formats; only %2 are kept")
                            .arg(name_, QString::number(limits.formats)));
        offers.resize(limits.formats);
    }
    return offers;
}

XSelectionReader::Result QtClipboard::readOnce(const Offer &offer, qsizetype limit)
{
    Turn &t = turn();
    auto known = t.read.constFind(offer.mime);
    if (known != t.read.constEnd())
        return *known;
    XSelectionReader::Result r;
    r.status = Status::TimedOut;
    if (t.gaveUp || t.deadline.hasExpired())
        return r;
    r = readOffer(offer, limit);
    // Bytes that another owner served are not this owner's.
    if (reader_.owner() != t.owner) {
        r = {};
        giveUp(QStringLiteral("gave the clipboard up while it was read"));
        return r;
    }
    if (r.status == Status::Ok || r.status == Status::Refused)
        t.read.insert(offer.mime, r);
    return r;
}

XSelectionReader::Result QtClipboard::readOffer(const Offer &offer, qsizetype limit)
{
    const QDeadlineTimer overall = turn().deadline;
    XSelectionReader::Result last;
    last.status = Status::Refused;
    for (const QByteArray &target : offer.targets) {
        XSelectionReader::Result r = reader_.read(target, limit, replyMs(), overall);
        noteAnswer(r.status);
        if (r.status == Status::TimedOut || r.status == Status::Failed)
            return r;
        if (r.status != Status::Ok) {
            last = r;
            continue;
        }
        if (offer.mime != kPlain)
            return r;
        // Plain text is kept as UTF-8, whatever target carried it.
        const QByteArray type = target == "TEXT" ? r.type : target;
        if (type == "STRING") {
            r.data = QString::fromLatin1(r.data).toUtf8();
        } else if (type != "UTF8_STRING" && type != "text/plain") {
            last.status = Status::Refused; // compound text and the like: try the next
            continue;
        }
        return r;
    }
    return last;
}

std::optional<QByteArray> QtClipboard::xData(const QStringList &mimes)
{
    const QList<Offer> &offers = xOffers();
    for (const QString &mime : mimes)
        for (const Offer &o : offers) {
            if (o.mime.compare(mime, Qt::CaseInsensitive) != 0)
                continue;
            const XSelectionReader::Result r = readOnce(o, limits.formatBytes);
            if (r.status == Status::Ok)
                return r.data;
            if (r.status == Status::TooLarge)
                platformWarning(
                    QStringLiteral("%1's %2 is larger than %3 bytes; left alone")
                        .arg(name_, quoted(mime.toUtf8()), QString::number(limits.formatBytes)));
            if (r.status == Status::TimedOut || r.status == Status::Failed) {
                giveUp(QStringLiteral("did not answer in time"));
                return std::nullopt;
            }
        }
    return std::nullopt;
}

namespace {

// What a QMimeData of Qt's holds, as formats another program would see: without the meta
// targets, and an image Qt keeps as such counted as PNG.
QStringList qtFormats(const QMimeData *md)
{
    QStringList out;
    if (!md)
        return out;
    const QStringList all = md->formats();
    for (const QString &f : all) {
        if (f.isEmpty() || isMetaTarget(f.toLatin1()) || out.contains(f))
            continue;
        if (f == kQtImage) {
            if (md->hasImage() && !all.contains(kPng) && !out.contains(kPng))
                out.append(kPng);
            continue;
        }
        out.append(f);
    }
    return out;
}

QByteArray qtFormatData(const QMimeData *md, const QString &format)
{
    if (format == kPng && !md->formats().contains(kPng)) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(md->imageData()).save(&buffer, "PNG");
        return png;
    }
    return md->data(format);
}

} // namespace

QStringList QtClipboard::formats()
{
    switch (source()) {
    case Source::Empty:
        return {};
    case Source::Qt:
        return qtFormats(qtData());
    case Source::X:
        break;
    }
    QStringList out;
    const QList<Offer> &offers = xOffers();
    out.reserve(offers.size());
    for (const Offer &o : offers)
        out.append(o.mime);
    return out;
}

std::optional<QByteArray> QtClipboard::readFormat(const QString &mime)
{
    switch (source()) {
    case Source::Empty:
        return std::nullopt;
    case Source::Qt: {
        const QMimeData *md = qtData();
        if (!md || !qtFormats(md).contains(mime))
            return std::nullopt;
        return qtFormatData(md, mime);
    }
    case Source::X:
        break;
    }
    return xData({mime});
}

ClipboardContents QtClipboard::contents()
{
    ClipboardContents out;
    whole_ = true;
    const Source s = source();
    if (s == Source::Empty)
        return out;
    if (s == Source::Qt) {
        const QMimeData *md = qtData();
        for (const QString &f : qtFormats(md)) {
            const QByteArray data = qtFormatData(md, f);
            if (data.size() <= limits.formatBytes) {
                out.append({f, data});
                continue;
            }
            whole_ = false;
            platformWarning(
                QStringLiteral("%1's %2 is larger than %3 bytes; left out")
                    .arg(name_, quoted(f.toUtf8()), QString::number(limits.formatBytes)));
        }
        return out;
    }

    const QList<Offer> &offers = xOffers();
    whole_ = !turn().gaveUp; // an owner that did not say what it offers
    QList<qsizetype> order(offers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return readRank(offers[a].mime) < readRank(offers[b].mime);
    });
    QList<std::optional<QByteArray>> got(offers.size());
    QStringList unread;
    qsizetype total = 0;
    for (qsizetype i : order) {
        const QString &mime = offers[i].mime;
        if (turn().gaveUp || turn().deadline.hasExpired()) {
            unread.append(mime);
            continue;
        }
        const qsizetype room = limits.totalBytes - total;
        const XSelectionReader::Result r = readOnce(offers[i], qMin(limits.formatBytes, room));
        switch (r.status) {
        case Status::Ok:
            got[i] = r.data;
            total += r.data.size();
            break;
        case Status::TooLarge:
            whole_ = false;
            platformWarning(QStringLiteral("%1's %2 is larger than %3 bytes; left out")
                                .arg(name_, quoted(mime.toUtf8()),
                                     QString::number(qMin(limits.formatBytes, room))));
            break;
        case Status::TimedOut:
        case Status::Failed:
            // An owner that let one answer lapse gets no more chances this turn.
            unread.append(mime);
            turn().gaveUp = true;
            break;
        case Status::Refused:
            break;
        }
    }
    whole_ = whole_ && unread.isEmpty();
    if (!unread.isEmpty())
        giveUp(QStringLiteral("did not hand everything over in time"), unread);
    for (qsizetype i = 0; i < offers.size(); ++i)
        if (got[i])
            out.append({offers[i].mime, *got[i]});
    return out;
}

void QtClipboard::offer(const ClipboardContents &contents)
{
    auto make = [&contents] {
        auto *md = new QMimeData;
        for (const ClipboardFormat &f : contents)
            if (!f.mime.isEmpty())
                md->setData(f.mime, f.data);
        return md;
    };
    QClipboard *cb = QGuiApplication::clipboard();
    cb->setMimeData(make(), mode_);
    if (!useX_ || XSelectionReader::ownedBy(reader_.owner(), qtConnection_))
        return;
    // Qt stamps its claim with the time of the last X event it handled; one that is older than
    // the present owner's claim is refused. Let Qt take in the events it has already received
    // (no timers, no user input), then claim again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::X11ExcludeTimers);
    cb->setMimeData(make(), mode_);
    if (!XSelectionReader::ownedBy(reader_.owner(), qtConnection_))
        platformWarning(QStringLiteral("Could not take the clipboard"));
}

void QtClipboard::setContents(const ClipboardContents &contents)
{
    if (contents.isEmpty()) { // an empty clipboard is given back as one
        QGuiApplication::clipboard()->clear(mode_);
        return;
    }
    offer(contents);
}

quint64 QtClipboard::changeCount()
{
    // The owner is asked at once: a new owner counts even before Qt has heard of it.
    if (useX_) {
        const uint32_t owner = reader_.owner();
        if (owner != countedOwner_) {
            countedOwner_ = owner;
            ++changes_;
        }
    }
    return changes_;
}

std::unique_ptr<Clipboard> makeClipboard() { return std::make_unique<QtClipboard>(); }

} // namespace platform::x11
