// A desktop's notification service, for the tests: it takes org.freedesktop.Notifications on
// the session bus, offers actions, and prints one line per notification:
//   notify ID REPLACES ICON|SUMMARY|BODY|ACTION KEYS|HINT NAMES
// With --invoke PREFIX KEY it clicks the action KEY, as a user would, of the first notification
// whose summary starts with PREFIX and that replaced an earlier one (so updates were seen).
//   notification_recorder [--invoke "Printing page" cancel] &
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Serves the notification interface by hand: handleMessage picks the call by member name, replies
// itself, and returns false for any other interface or member, which leaves that message
// unhandled.
class Recorder : public QDBusVirtualObject {
public:
    Recorder(QString prefix, QString key) : prefix_(std::move(prefix)), key_(std::move(key)) {}
    // An empty string offers no introspection data; callers must already know the interface.
    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kInterface)
            return false;
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(
                QStringList{QStringLiteral("body"), QStringLiteral("actions")}));
            return true;
        }
        if (member == QLatin1String("GetServerInformation")) {
            connection.send(
                message.createReply({QStringLiteral("recorder"), QStringLiteral("tests"),
                                     QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("CloseNotification")) {
            std::printf("close %u\n", args.value(0).toUInt());
            std::fflush(stdout);
            connection.send(message.createReply());
            return true;
        }
        if (member != QLatin1String("Notify"))
            return false;
        const uint replaces = args.value(1).toUInt();
        // A Notify that names an id to replace keeps that id, and any other Notify takes the next
        // number. Example: two new notifications get 1 and 2, and a Notify that replaces 2 answers
        // 2.
        const uint id = replaces ? replaces : ++last_;
        const QString summary = args.value(3).toString();
        const QStringList actions = args.value(5).toStringList();
        // qdbus_cast gives a map whether the hints arrive as a map or as a still-marshalled
        // argument.
        const QVariantMap hints = qdbus_cast<QVariantMap>(args.value(6));
        QStringList keys;
        // Actions come as key, label pairs, so only even positions are keys, and a last key
        // without a label is dropped. Example: cancel, Cancel, open gives the keys cancel.
        for (qsizetype i = 0; i + 1 < actions.size(); i += 2)
            keys.append(actions[i]);
        // Prints app name, icon, summary, body, action keys and hint names, in that order.
        std::printf("notify %u %u %s|%s|%s|%s|%s|%s\n", id, replaces,
                    qPrintable(args.value(0).toString()), qPrintable(args.value(2).toString()),
                    qPrintable(summary), qPrintable(args.value(4).toString()),
                    qPrintable(keys.join(QChar(','))), qPrintable(hints.keys().join(QChar(','))));
        // The flush lets a test reading a pipe see each line at once.
        std::fflush(stdout);
        connection.send(message.createReply(id));
        // Clicks at most once, and only on a notification that replaced another.
        if (!prefix_.isEmpty() && !invoked_ && summary.startsWith(prefix_) && replaces &&
            keys.contains(key_)) {
            invoked_ = true;
            QDBusMessage click =
                QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
            click << id << key_;
            QDBusConnection c = connection;
            // The delayed send runs from the event loop after the reply above. The lambda holds
            // copies because the connection parameter is gone by then.
            QTimer::singleShot(100, [c, click]() mutable { c.send(click); });
            std::printf("invoked %u %s\n", id, qPrintable(key_));
            std::fflush(stdout);
        }
        return true;
    }

private:
    QString prefix_, key_;
    uint last_ = 0;
    bool invoked_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const qsizetype at = a.indexOf(QStringLiteral("--invoke"));
    // at > 0 skips a missing flag (-1) and the program name. A missing value gives an empty
    // string, and an empty prefix never clicks.
    Recorder recorder(at > 0 ? a.value(at + 1) : QString(), at > 0 ? a.value(at + 2) : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a caller that finds the name also finds the
    // object.
    if (!bus.registerVirtualObject(kPath, &recorder) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_recorder: cannot take the service's name\n");
        return 1;
    }
    // A waiting test reads this line to know that the name is held.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
