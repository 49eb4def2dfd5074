/*
 * Talks to the desktop's notification service over the session bus. The constructor registers the
 * image type for marshalling, decides once whether the service runs or can be started by the bus,
 * and subscribes to its ActionInvoked signal, which goes on to onAction. notify, close and
 * offersActions each go through call(), a blocking method call bounded by kCallMs. All three do
 * nothing when the service was found absent. The capability answer is cached after the first good
 * reply.
 */
#include "linux/desktop/dbusnotifications.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "platform/applicationid.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

namespace platform::desktop {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that hangs must not hold a print for long.
constexpr int kCallMs = 2000;

// The notification's picture in the service's own format, (iiibiiay): width, height,
// bytes per row, alpha, bits per sample, channels, RGBA bytes.
struct ImageData {
    QImage image;
};

QDBusArgument &operator<<(QDBusArgument &arg, const ImageData &d)
{
    const QImage &i = d.image;
    arg.beginStructure();
    // Bytes per row is sent as is, since rows may be padded; alpha, 8 bits and 4 channels match
    // the Format_RGBA8888 that hints() converts the icon to.
    arg << i.width() << i.height() << int(i.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char *>(i.constBits()), i.sizeInBytes());
    arg.endStructure();
    return arg;
}

// Registering the type with qDBusRegisterMetaType needs both streaming operators, so this one
// exists but reads nothing into the image.
const QDBusArgument &operator>>(const QDBusArgument &arg, ImageData &)
{
    return arg; // sent only
}

QVariantMap hints()
{
    QVariantMap h;
    h.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kApplicationId));
    // Tapsel's picture, where the icon theme does not have it (a copy not installed).
    if (!QIcon::hasThemeIcon(QString::fromLatin1(kApplicationId))) {
        // A window icon that is not set gives a null image here, and then the hint is left out
        // rather than sent empty.
        const QImage icon = QGuiApplication::windowIcon().pixmap(64, 64).toImage().convertToFormat(
            QImage::Format_RGBA8888);
        if (!icon.isNull())
            h.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{icon}));
    }
    return h;
}

// A timeout or error comes back as an error message rather than a reply, so each caller checks the
// reply's type.
QDBusMessage call(const QString &method, const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, kCallMs);
}

} // namespace

} // namespace platform::desktop

// The macro must stand at global scope; it lets QVariant::fromValue wrap ImageData in hints().
Q_DECLARE_METATYPE(platform::desktop::ImageData)

namespace platform::desktop {

DBusNotifications::DBusNotifications()
{
    qDBusRegisterMetaType<ImageData>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()) {
        // A daemon that the bus starts on the first notification counts as there.
        const auto askBus = [&bus](const QString &method, const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), method);
            m.setArguments(args);
            // An error reply has no arguments, so value(0) is an invalid QVariant: toBool gives
            // false and toStringList gives an empty list.
            return bus.call(m, QDBus::Block, kCallMs).arguments().value(0);
        };
        // ListActivatableNames is asked only when no program owns the name yet.
        present_ =
            askBus(QStringLiteral("NameHasOwner"), {kService}).toBool() ||
            askBus(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(kService);
        // The empty service name accepts the signal from any sender, since the daemon sends it
        // under its unique name.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
    }
    if (!present_)
        platformWarning(QStringLiteral(
            "No notification service on the session bus: Tapsel prints without notifications."));
}

quint32 DBusNotifications::notify(const QString &summary, const QString &body, quint32 replaces,
                                  const QStringList &actions)
{
    if (!present_)
        return 0;
    // Arguments in the spec's order: app name, id to replace (0 for a new one), app icon, summary,
    // body, actions, hints, and an expiry of -1 for the server's default.
    const QDBusMessage reply =
        call(QStringLiteral("Notify"),
             {QStringLiteral("Tapsel"), uint(replaces), QString::fromLatin1(kApplicationId),
              summary, body, actions, hints(), -1});
    // 0 stands for no notification, as it does when the service is absent; close() ignores it.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 0;
    return reply.arguments().value(0).toUInt();
}

void DBusNotifications::close(quint32 id)
{
    if (present_ && id)
        call(QStringLiteral("CloseNotification"), {uint(id)});
}

bool DBusNotifications::offersActions()
{
    if (!present_)
        return false;
    if (!actions_) {
        const QDBusMessage reply = call(QStringLiteral("GetCapabilities"));
        // A failed reply is not cached, so the next call asks again.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
        actions_ = reply.arguments().value(0).toStringList().contains(QStringLiteral("actions"));
    }
    return *actions_;
}

void DBusNotifications::actionInvoked(uint id, const QString &key)
{
    if (onAction)
        onAction(id, key);
}

std::unique_ptr<Notifications> makeNotifications() { return std::make_unique<DBusNotifications>(); }

} // namespace platform::desktop
