// A desktop's GlobalShortcuts portal, for the tests: it answers CreateSession and
// BindShortcuts as the portal does (through Request objects' Response signals), prints
// "bound ID DESCRIPTION PREFERRED_TRIGGER" for each shortcut bound, and sends Activated for a
// bound shortcut when told so. It prints "session TOKEN" for each session. With --plasma5 it
// acts as Plasma 5.27's portal does: it binds the shortcuts CreateSession brings and lists them
// in its Response, and BindShortcuts only opens the desktop's settings ("settings opened").
//   fake_portal [--plasma5] &
//   dbus-send --session --dest=org.freedesktop.portal.Desktop
//       /org/freedesktop/portal/desktop org.freedesktop.impl.Test.Activate string:print-selection
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

// One shortcut as the portal takes it: (sa{sv}).
struct Entry {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(Entry)

QDBusArgument &operator<<(QDBusArgument &arg, const Entry &e)
{
    // Writes an Entry as one D-Bus structure, the id string and then the a{sv} properties;
    // operator>> below reads the same fields in the same order, so the two must change together.
    arg.beginStructure();
    arg << e.id << e.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, Entry &e)
{
    arg.beginStructure();
    arg >> e.id >> e.properties;
    arg.endStructure();
    return arg;
}

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Turns a bus name into a path element: drops the first character and replaces each dot, so
// ":1.42" becomes "1_42". CreateSession and BindShortcuts build their request paths with it.
QString senderPart(const QString &sender)
{
    QString s = sender.mid(1);
    s.replace(QLatin1Char('.'), QLatin1Char('_'));
    return s;
}

// Registered with SubPath, so it receives every message for the portal's path and the paths below
// it. Returning false leaves a message unhandled.
class Portal : public QDBusVirtualObject {
public:
    explicit Portal(bool plasma5) : plasma5_(plasma5) {}
    // No introspection data is offered; callers have to know the interface.
    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // A Properties.Get for the GlobalShortcuts interface returns the unsigned 1, whatever
        // property name is asked for.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get") && args.value(0).toString() == kInterface) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // The test hook: one Activated signal (session path, id, timestamp 0, empty options) for
        // each bound_ entry that holds the id. An id bound by two sessions, or bound twice,
        // signals twice.
        if (message.interface() == QLatin1String("org.freedesktop.impl.Test") &&
            member == QLatin1String("Activate")) {
            const QString id = args.value(0).toString();
            for (const auto &[session, ids] : bound_)
                if (ids.contains(id)) {
                    QDBusMessage signal =
                        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
                    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0)
                           << QVariantMap();
                    connection.send(signal);
                }
            // The reply goes out even when no session bound the id, so the dbus-send caller is
            // answered either way.
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != kInterface)
            return false;
        // args[0] is the options map. Its handle_token and session_handle_token end the request
        // and session paths: sender ":1.42" with handle_token "t1" gives
        // /org/freedesktop/portal/desktop/request/1_42/t1.
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            const QString sender = senderPart(message.service());
            const QString request =
                QStringLiteral("%1/request/%2/%3")
                    .arg(kPath, sender, options.value(QStringLiteral("handle_token")).toString());
            const QString session =
                QStringLiteral("%1/session/%2/%3")
                    .arg(kPath, sender,
                         options.value(QStringLiteral("session_handle_token")).toString());
            std::printf(
                "session %s\n",
                qPrintable(options.value(QStringLiteral("session_handle_token")).toString()));
            std::fflush(stdout);
            QVariantMap results{{QStringLiteral("session_handle"), session}};
            // Plasma 5 behaviour: the shortcuts CreateSession brings are bound now. Each is sent
            // back with only its description and the fixed trigger_description "Ctrl+Alt+P"; any
            // other property the client sent is dropped.
            if (plasma5_ && options.contains(QStringLiteral("shortcuts"))) {
                QList<Entry> entries = bind(session, options.value(QStringLiteral("shortcuts")));
                for (Entry &e : entries)
                    e.properties = {
                        {QStringLiteral("description"),
                         e.properties.value(QStringLiteral("description"))},
                        {QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+P")}};
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(entries));
            }
            respond(message, connection, request, results);
            return true;
        }
        // The arguments are the session handle, the shortcuts, a parent window and, at index 3,
        // the options with handle_token. In --plasma5 mode nothing is bound here, so shortcuts
        // bound only through this call never get an Activated signal.
        if (member == QLatin1String("BindShortcuts")) {
            if (plasma5_) {
                std::printf("settings opened\n");
                std::fflush(stdout);
            } else {
                bind(qvariant_cast<QDBusObjectPath>(args.value(0)).path(), args.value(1));
            }
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            respond(message, connection,
                    QStringLiteral("%1/request/%2/%3")
                        .arg(kPath, senderPart(message.service()),
                             options.value(QStringLiteral("handle_token")).toString()),
                    {});
            return true;
        }
        return false;
    }

private:
    // Prints one "bound" line per shortcut and records the session with its ids. Repeated binds
    // for one session add further pairs rather than replacing the first. The entries are returned
    // so CreateSession can echo them.
    QList<Entry> bind(const QString &session, const QVariant &shortcuts)
    {
        // The shortcuts arrive as a QDBusArgument inside the variant, so they are cast explicitly
        // to the registered QList<Entry>.
        const QList<Entry> entries = qdbus_cast<QList<Entry>>(shortcuts.value<QDBusArgument>());
        QStringList ids;
        for (const Entry &e : entries) {
            ids.append(e.id);
            std::printf(
                "bound %s %s %s\n", qPrintable(e.id),
                qPrintable(e.properties.value(QStringLiteral("description")).toString()),
                qPrintable(e.properties.value(QStringLiteral("preferred_trigger")).toString()));
        }
        std::fflush(stdout);
        bound_.append({session, ids});
        return entries;
    }

    // The method's answer names the request; its Response follows, as the portal sends it.
    void respond(const QDBusMessage &message, const QDBusConnection &connection,
                 const QString &request, const QVariantMap &results)
    {
        // The method's reply carries the request path. The Response, with code 0, is sent 50 ms
        // later from the event loop, so it can only follow the reply.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << uint(0) << results;
        // The connection argument is a reference that does not outlive this call, so the timer's
        // lambda captures a copy.
        QDBusConnection c = connection;
        QTimer::singleShot(50, [c, response]() mutable { c.send(response); });
    }

    bool plasma5_;
    // Pairs of session path and the ids bound for it, in binding order. Nothing is ever removed.
    QList<std::pair<QString, QStringList>> bound_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both the struct and its list are registered before any message arrives; otherwise the casts
    // in bind and the QVariant of entries could not be marshalled.
    qDBusRegisterMetaType<Entry>();
    qDBusRegisterMetaType<QList<Entry>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // --plasma5 is recognised anywhere among the arguments.
    Portal portal(app.arguments().contains(QStringLiteral("--plasma5")));
    // The object is registered before the well-known name is taken, so nothing reaches the name
    // before a handler exists. If either step fails (for instance when another program holds the
    // portal name), the program exits with 1 before printing "ready".
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot take the portal's name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
