// A desktop's GlobalShortcuts portal, for the tests: it answers CreateSession and
// BindShortcuts as the portal does (through Request objects' Response signals), prints
// "bound ID DESCRIPTION PREFERRED_TRIGGER" for each shortcut bound, and sends Activated for a
// bound shortcut when told so:
//   fake_portal &
//   dbus-send --session --dest=org.freedesktop.portal.Desktop
//       /org/freedesktop/portal/desktop org.freedesktop.impl.Test.Activate string:print-selection
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QString senderPart(const QString &sender)
{
    QString s = sender.mid(1);
    s.replace(QLatin1Char('.'), QLatin1Char('_'));
    return s;
}

class Portal : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get") && args.value(0).toString() == kInterface) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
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
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != kInterface)
            return false;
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
            respond(message, connection, request, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QString session = qvariant_cast<QDBusObjectPath>(args.value(0)).path();
            QStringList ids;
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                ids.append(id);
                std::printf(
                    "bound %s %s %s\n", qPrintable(id),
                    qPrintable(properties.value(QStringLiteral("description")).toString()),
                    qPrintable(properties.value(QStringLiteral("preferred_trigger")).toString()));
            }
            list.endArray();
            std::fflush(stdout);
            bound_.append({session, ids});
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
    // The method's answer names the request; its Response follows, as the portal sends it.
    void respond(const QDBusMessage &message, const QDBusConnection &connection,
                 const QString &request, const QVariantMap &results)
    {
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << uint(0) << results;
        QDBusConnection c = connection;
        QTimer::singleShot(50, [c, response]() mutable { c.send(response); });
    }

    QList<std::pair<QString, QStringList>> bound_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal;
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: cannot take the portal's name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
