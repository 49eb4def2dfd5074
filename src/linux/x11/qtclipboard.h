// The system clipboard (the X CLIPBOARD selection), or what is selected (PRIMARY). What Tapsel puts
// there, Qt offers (QClipboard); what another program offers is read raw and bounded
// (XSelectionReader), so every format comes back byte for byte and an owner that never answers
// cannot hold Tapsel.
#pragma once

#include "linux/x11/xselectionreader.h"
#include "platform/clipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <optional>

class QMimeData;

namespace platform::x11 {

// Whether a selection target is part of X11's selection protocol rather than data.
bool isMetaTarget(const QByteArray &name);

class QtClipboard : public Clipboard {
public:
    // Bounds on reading another program's clipboard.
    struct Limits {
        qsizetype formatBytes = 64 * 1024 * 1024; // a larger format is left out
        qsizetype totalBytes = 256 * 1024 * 1024;
        int replyMs = 3000;       // the longest wait for one answer (or one INCR piece)
        int stalledReplyMs = 200; // the same, for an owner that lately failed to answer
        int stalledForMs = 10000; // how long an owner counts as one that failed to answer
        // Every read from one owner in one turn of the event loop together (a whole save, a
        // whole check of a copy), its list of targets included.
        int turnMs = 4000;
        qsizetype formats = 1000; // formats kept of an owner that offers more
    };

    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;

    QStringList formats() override;
    std::optional<QByteArray> readFormat(const QString &mime) override;
    void close() override {}
    ClipboardContents contents() override;
    void setContents(const ClipboardContents &contents) override;
    bool contentsWhole() override { return whole_; }
    quint64 changeCount() override;
    bool ownerDidNotAnswer() override { return turn_ && turn_->gaveUp; }

    Limits limits;

    // See XSelectionReader::serveWhileWaiting.
    void serveWhileWaiting(int fd, std::function<void()> service)
    {
        reader_.serveWhileWaiting(fd, std::move(service));
    }

private:
    // One format on offer: its MIME type and the X targets that carry it, best first.
    struct Offer {
        QString mime;
        QList<QByteArray> targets;
    };
    enum class Source { Empty, Qt, X };

    // What one turn of the event loop learnt of one owner: its offers are read once, each
    // format at most once, and all of it within one deadline.
    struct Turn {
        uint32_t owner = 0;
        QDeadlineTimer deadline;
        std::optional<QList<Offer>> offers;
        QHash<QString, XSelectionReader::Result> read; // by MIME type
        bool gaveUp = false; // an answer lapsed, the time ran out or the owner changed
        bool told = false;   // and the log has said so
    };

    Source source();
    Turn &turn();
    const QList<Offer> &xOffers();
    XSelectionReader::Result readOffer(const Offer &offer, qsizetype limit);
    XSelectionReader::Result readOnce(const Offer &offer, qsizetype limit);
    void giveUp(const QString &why, const QStringList &unread = {});
    std::optional<QByteArray> xData(const QStringList &mimes);
    const QMimeData *qtData() const;
    int replyMs() const;
    void noteAnswer(XSelectionReader::Status status);
    void offer(const ClipboardContents &contents);

    XSelectionReader reader_;
    QClipboard::Mode mode_;
    QString name_;                             // for the log
    xcb_connection_t *qtConnection_ = nullptr; // Qt's own, to tell its windows from others'
    bool useX_ = false;
    uint32_t owner_ = 0; // the owner of the moment, as source() found it
    uint32_t stalledOwner_ = 0;
    QElapsedTimer stalledSince_;
    // changeCount(): changes heard of, and the owner it last saw.
    quint64 changes_ = 0;
    uint32_t countedOwner_ = 0;
    QMetaObject::Connection heard_;
    uint32_t toldOwner_ = 0; // the owner the log last spoke of, and since when
    QElapsedTimer toldSince_;
    std::optional<Turn> turn_;
    bool whole_ = true; // of the last contents()
    std::unique_ptr<QObject> turnEnds_ = std::make_unique<QObject>();
};

} // namespace platform::x11
