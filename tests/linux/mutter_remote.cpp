// Another native program in a GNOME session, through mutter's RemoteDesktop service on the
// session bus: a keyboard, and a clipboard owner of several types.
//   mutter_remote keys CHORD...          e.g. ctrl+a ctrl+Home shift+Down
//   mutter_remote keyboard               the same for each line of CHORDs read, "pressed" after
//   each mutter_remote offer TYPE=FILE...     prints "ready", then owns the clipboard until killed
//   mutter_remote types                  the clipboard's types, as native programs see them
//   mutter_remote read TYPE              one type's bytes
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QHash>
#include <QThread>

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Serves as both the bus name and the interface of the main RemoteDesktop object.
const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

// Returns 1 so that main can end with "return fail(...)".
int fail(const char *why)
{
    std::fprintf(stderr, "mutter_remote: %s\n", why);
    return 1;
}

// Any reply that is not an error counts as success; an error's message is printed to stderr.
bool ok(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "mutter_remote: %s\n", qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

// Presses the keys of COMBINATION ("ctrl+shift+Home") in order and lets them go in reverse.
bool chord(QDBusInterface &session, const QString &combination)
{
    // ctrl, shift and alt, in any case, become the left-hand keysyms. Every other name goes to xkb
    // unchanged and case-insensitively, so "home" finds Home. "ctrl+a" presses Control_L, then a,
    // then releases a, then Control_L. An unknown name returns false before any key is pressed.
    static const QHash<QString, QString> modifiers{
        {QStringLiteral("ctrl"), QStringLiteral("Control_L")},
        {QStringLiteral("shift"), QStringLiteral("Shift_L")},
        {QStringLiteral("alt"), QStringLiteral("Alt_L")}};
    QList<uint> keysyms;
    for (const QString &name : combination.split(QLatin1Char('+'))) {
        const QString xkbName = modifiers.value(name.toLower(), name);
        const xkb_keysym_t sym =
            xkb_keysym_from_name(xkbName.toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
        if (sym == XKB_KEY_NoSymbol)
            return false;
        keysyms.append(sym);
    }
    for (uint sym : keysyms)
        if (!ok(session.call(QStringLiteral("NotifyKeyboardKeysym"), sym, true)))
            return false;
    for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
        if (!ok(session.call(QStringLiteral("NotifyKeyboardKeysym"), *it, false)))
            return false;
    return true;
}

// Answers the compositor's requests for the clipboard it owns.
class Owner : public QObject {
    Q_OBJECT
public:
    // The session is held by reference and must outlive the Owner; main's session does.
    Owner(QDBusInterface &session, QHash<QString, QByteArray> formats)
        : session_(session), formats_(std::move(formats))
    {
    }

public slots:
    // Receives the compositor's SelectionTransfer (mime, serial). It asks SelectionWrite for a
    // descriptor, writes the whole byte array across partial writes, and reports the outcome to
    // SelectionWriteDone. An unknown mime writes nothing and reports false. A known mime with
    // empty data reports true.
    void transfer(const QString &mime, uint serial)
    {
        const QDBusReply<QDBusUnixFileDescriptor> fd =
            session_.call(QStringLiteral("SelectionWrite"), serial);
        bool written = fd.isValid() && formats_.contains(mime);
        if (fd.isValid()) {
            const QByteArray data = formats_.value(mime);
            for (qsizetype at = 0; written && at < data.size();) {
                const ssize_t n = ::write(fd.value().fileDescriptor(), data.constData() + at,
                                          size_t(data.size() - at));
                written = n > 0;
                // A write returning 0 or less sets written to false, which ends the loop and
                // reports failure.
                at += n > 0 ? n : 0;
            }
        }
        session_.call(QStringLiteral("SelectionWriteDone"), serial, written);
    }

private:
    QDBusInterface &session_;
    QHash<QString, QByteArray> formats_;
};

// Tells the types of the clipboard, which the compositor says once the clipboard is enabled.
class Watcher : public QObject {
    Q_OBJECT
public:
    QStringList types;
    // Set by any SelectionOwnerChanged, even one whose mime-types is missing or not a structure;
    // types then stays empty.
    bool told = false;

public slots:
    void ownerChanged(const QVariantMap &options)
    {
        // mutter sends the list inside a structure: (as).
        const QVariant v = options.value(QStringLiteral("mime-types"));
        if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            arg.beginStructure();
            arg >> types;
            arg.endStructure();
        }
        told = true;
        emit changed();
    }

signals:
    void changed();
};

// Reads until end of file, waiting at most 5 s for each piece. A timeout, a poll error or a read
// error returns false; a read of 0 bytes returns true.
bool readAll(int fd, QByteArray &out)
{
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    // Every command except types and keyboard needs at least one argument after it.
    if ((args.size() < 2 && command != QLatin1String("types") &&
         command != QLatin1String("keyboard")) ||
        !QStringList{"keys", "keyboard", "offer", "types", "read"}.contains(command))
        return fail("usage: mutter_remote keys CHORD... | keyboard | offer TYPE=FILE... | types | "
                    "read TYPE");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface remote(kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                          bus);
    // Each run creates and starts its own RemoteDesktop session.
    const QDBusReply<QDBusObjectPath> path = remote.call(QStringLiteral("CreateSession"));
    if (!path.isValid())
        return fail("no RemoteDesktop session");
    QDBusInterface session(kService, path.value().path(), kSession, bus);
    if (!ok(session.call(QStringLiteral("Start"))))
        return fail("the session did not start");

    if (command == QLatin1String("keys") || command == QLatin1String("keyboard")) {
        // The session's keyboard comes up a moment after Start, and keys sent around a
        // session's start or end may be lost: a test keeps one keyboard for its whole run.
        QThread::msleep(500);
        // For keys, all the CHORD arguments are joined into one line, so the loop below runs
        // exactly once. For keyboard, each stdin line is one round.
        QStringList lines{args.mid(1).join(QLatin1Char(' '))};
        char line[4096];
        const bool fromInput = command == QLatin1String("keyboard");
        while (fromInput ? std::fgets(line, sizeof line, stdin) != nullptr : !lines.isEmpty()) {
            const QString chords =
                fromInput ? QString::fromUtf8(line).trimmed() : lines.takeFirst();
            for (const QString &combination : chords.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!chord(session, combination))
                    return fail("a chord could not be pressed");
                // 100 ms between chords and 200 ms after a whole line before "pressed" is printed.
                QThread::msleep(100);
            }
            QThread::msleep(200);
            std::printf("pressed\n");
            std::fflush(stdout);
        }
        return 0;
    }

    if (command == QLatin1String("types") || command == QLatin1String("read")) {
        Watcher watcher;
        // The signal is connected before EnableClipboard, so the types the compositor announces on
        // enabling are not missed.
        bus.connect(kService, path.value().path(), kSession,
                    QStringLiteral("SelectionOwnerChanged"), &watcher,
                    SLOT(ownerChanged(QVariantMap)));
        if (!ok(session.call(QStringLiteral("EnableClipboard"), QVariantMap{})))
            return fail("the clipboard could not be enabled");
        if (command == QLatin1String("read")) {
            // SelectionRead returns a descriptor that the compositor fills with the type's bytes;
            // readAll reads it to the end.
            const QDBusReply<QDBusUnixFileDescriptor> fd =
                session.call(QStringLiteral("SelectionRead"), args[1]);
            QByteArray data;
            if (!fd.isValid() || !readAll(fd.value().fileDescriptor(), data))
                return fail("the type could not be read");
            std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
            return 0;
        }
        // Waits at most 3 s for SelectionOwnerChanged. The told check skips the loop if the signal
        // has already been handled.
        QEventLoop loop;
        QObject::connect(&watcher, &Watcher::changed, &loop, &QEventLoop::quit);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        if (!watcher.told)
            loop.exec();
        for (const QString &type : std::as_const(watcher.types))
            std::printf("%s\n", qPrintable(type));
        // Without the signal the run exits with 1, having printed nothing.
        return watcher.told ? 0 : fail("the compositor did not tell the clipboard's types");
    }

    QHash<QString, QByteArray> formats;
    QStringList types;
    for (const QString &pair : args.mid(1)) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        QFile file(pair.mid(at + 1));
        // at <= 0 rejects both a missing "=" (-1) and an empty TYPE. A repeated TYPE is listed
        // twice for SetSelection, but its bytes come from the last FILE.
        if (at <= 0 || !file.open(QIODevice::ReadOnly))
            return fail("cannot read a TYPE=FILE");
        types.append(pair.left(at));
        formats.insert(pair.left(at), file.readAll());
    }
    Owner owner(session, formats);
    // Connected before SetSelection, so the first transfer request finds the slot ready.
    bus.connect(kService, path.value().path(), kSession, QStringLiteral("SelectionTransfer"),
                &owner, SLOT(transfer(QString, uint)));
    if (!ok(session.call(QStringLiteral("EnableClipboard"), QVariantMap{})) ||
        !ok(session.call(QStringLiteral("SetSelection"),
                         QVariantMap{{QStringLiteral("mime-types"), types}})))
        return fail("the clipboard could not be taken");
    std::printf("ready\n");
    std::fflush(stdout);
    // Serves transfers from the event loop until the program is killed.
    return app.exec();
}

#include "mutter_remote.moc"
