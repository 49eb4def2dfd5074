// Reads another program's selection (CLIPBOARD, or PRIMARY) over a connection of its own, raw
// and bounded: every request has a time limit and every transfer (INCR ones too) a size limit,
// so an owner that never answers, trickles or offers gigabytes cannot hold Tapsel.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct xcb_connection_t;

namespace platform::x11 {

class XSelectionReader {
public:
    enum class Status { Ok, Refused, TimedOut, TooLarge, Failed };
    struct Result {
        Status status = Status::Failed;
        QByteArray data;
        QByteArray type; // the property type the owner answered with
    };

    explicit XSelectionReader(QByteArray selection = "CLIPBOARD");
    ~XSelectionReader();
    XSelectionReader(const XSelectionReader &) = delete;
    XSelectionReader &operator=(const XSelectionReader &) = delete;

    // Runs every tenth of a second or so while a reader waits for an owner, so that work that
    // must not wait that long (answering a second launch) gets done. It must not run the
    // event loop.
    static void setWhileWaiting(std::function<void()> work);

    // False when there is no X display to talk to.
    bool connected();
    // The window that owns the selection; 0 for none.
    uint32_t owner();
    // Whether a window belongs to the given connection (Qt's own, say).
    static bool ownedBy(uint32_t window, xcb_connection_t *connection);
    // While a read waits, fd becoming readable runs service: Xwayland may be asking Tapsel's
    // own Wayland connection for the clipboard that Tapsel is asking Xwayland for.
    void serveWhileWaiting(int fd, std::function<void()> service);

    // The target names on offer, in the owner's order, each once. Of an owner that offers
    // more than most, only the first most names are asked for, and any of always.
    std::optional<QList<QByteArray>> targets(
        int timeoutMs, Status *status = nullptr,
        QDeadlineTimer overall = QDeadlineTimer(QDeadlineTimer::Forever), qsizetype most = -1,
        const QList<QByteArray> &always = {});
    // One target's bytes. limit bounds the whole transfer; timeoutMs bounds every wait for the
    // owner, and overall the whole transfer.
    Result read(const QByteArray &target, qsizetype limit, int timeoutMs,
                QDeadlineTimer overall = QDeadlineTimer(QDeadlineTimer::Forever));

    // The selection's text, from the first text target the owner hands over (UTF-8 first);
    // empty when none does within the limits.
    QString text(qsizetype limit, int timeoutMs, QDeadlineTimer overall);

private:
    bool ensureConnection();
    void dropConnection();
    void renewRequestor();
    uint32_t atom(const QByteArray &name);
    QList<QByteArray> atomNames(const QList<uint32_t> &atoms);
    // Reads the whole property in pieces, deleting it afterwards.
    bool readProperty(QByteArray &out, QByteArray *type, qsizetype limit, bool *tooLarge);
    // Asks to hear when the owner's window goes, so that a dead owner is not waited for.
    void watch(uint32_t owner);

    QByteArray selectionName_;
    xcb_connection_t *c_ = nullptr;
    uint32_t root_ = 0;
    uint32_t requestor_ = 0;
    uint32_t property_ = 0;
    uint32_t clipboard_ = 0;
    uint32_t incr_ = 0;
    uint32_t watched_ = 0;
    QHash<QByteArray, uint32_t> atoms_;
    QHash<uint32_t, QByteArray> names_;
    int servedFd_ = -1;
    std::function<void()> service_;
};

} // namespace platform::x11
