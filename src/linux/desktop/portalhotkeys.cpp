/*
 * Turns Tapsel's one hot key into a global shortcut of the desktop's portal. PortalShortcut moves
 * step_ from Idle to Session, then to Bind where needed, and finally to Bound. start() subscribes
 * to Activated and calls CreateSession. Each portal call answers later through a Request object's
 * Response signal. onResponse either finishes there or calls bind() for BindShortcuts. Activated
 * signals for this session and shortcut id emit activated(). PortalGrab owns one PortalShortcut
 * per grab and forwards each activation, queued, to the release callback. PortalHotKeys ignores
 * the key and modifiers asked for.
 */
#include "linux/desktop/portalhotkeys.h"

#include "linux/desktop/syslogdiagnostics.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <algorithm>

namespace {

// One shortcut as the portal takes it: (sa{sv}).
struct ShortcutEntry {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &arg, const ShortcutEntry &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

// holdsShortcut reads Response results with this; registration needs both operators.
const QDBusArgument &operator>>(const QDBusArgument &arg, ShortcutEntry &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace

// At global scope, where the anonymous namespace holding ShortcutEntry lies.
Q_DECLARE_METATYPE(ShortcutEntry)

namespace platform::desktop {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("print-selection");
// KDE names the shortcut's group in its settings after the session's token, and keeps the keys
// the user chose there under that name: it stays the same from run to run.
const QString kSessionToken = QStringLiteral("Tapsel");
constexpr int kCallMs = 3000;

// Sent with both CreateSession and BindShortcuts, so either path asks for the same id.
QList<ShortcutEntry> shortcuts()
{
    return {{kShortcutId,
             {{QStringLiteral("description"), QStringLiteral("Print the selection")},
              {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+p")}}}};
}

// Whether a Response's "shortcuts" holds Tapsel's.
bool holdsShortcut(const QVariant &list)
{
    // A Response without "shortcuts" gives an invalid QVariant, which does not convert, so bind()
    // follows.
    if (!list.canConvert<QDBusArgument>())
        return false;
    const auto entries = qdbus_cast<QList<ShortcutEntry>>(list.value<QDBusArgument>());
    return std::any_of(entries.begin(), entries.end(),
                       [](const ShortcutEntry &e) { return e.id == kShortcutId; });
}

// Each request gets its own handle token, so each request path differs: tapsel1, tapsel2, and so
// on within one process.
QString token()
{
    static int next = 0;
    return QStringLiteral("tapsel%1").arg(++next);
}

} // namespace

// Reading the interface's version property probes for it; any error reply counts as unavailable,
// whether no portal, no such interface or a timeout.
bool PortalShortcut::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kCallMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalShortcut::PortalShortcut(QObject *parent) : QObject(parent)
{
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<QList<ShortcutEntry>>();
}

QString PortalShortcut::requestPath(const QString &handleToken) const
{
    // The request path uses the caller's unique name without its leading ':' and with '.' as '_':
    // ":1.42" becomes "1_42", giving /org/freedesktop/portal/desktop/request/1_42/tapsel1.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(kPath, sender, handleToken);
}

// Calls a portal method that answers through a Request object's Response signal. The signal is
// listened to before the call, so that a quick answer is not missed.
bool PortalShortcut::call(const QString &method, const QList<QVariant> &args,
                          const QString &handleToken)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    pendingRequest_ = requestPath(handleToken);
    bus.connect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallMs);
    // On failure the subscription is dropped so no stale Response reaches onResponse, and the
    // state machine returns to Idle.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.disconnect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                       SLOT(onResponse(uint, QVariantMap)));
        platformWarning(QStringLiteral("The desktop's shortcut service refused %1: %2")
                            .arg(method, reply.errorMessage()));
        step_ = Step::Idle;
        return false;
    }
    // An older portal names the request differently.
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    if (!path.isEmpty() && path != pendingRequest_) {
        bus.disconnect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                       SLOT(onResponse(uint, QVariantMap)));
        pendingRequest_ = path;
        bus.connect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    }
    return true;
}

void PortalShortcut::start()
{
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Activated"),
                                          this, SLOT(onActivated(QDBusMessage)));
    const QString handle = token();
    step_ = Step::Session;
    // Plasma 5.27 takes the shortcuts with the session, and its BindShortcuts only opens the
    // desktop's shortcut settings.
    call(QStringLiteral("CreateSession"),
         {QVariantMap{{QStringLiteral("handle_token"), handle},
                      {QStringLiteral("session_handle_token"), kSessionToken},
                      {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts())}}},
         handle);
}

void PortalShortcut::bind()
{
    const QString handle = token();
    step_ = Step::Bind;
    // Uses the session handle from CreateSession's Response; the empty string is the parent
    // window.
    call(QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts()),
          QString(), QVariantMap{{QStringLiteral("handle_token"), handle}}},
         handle);
}

void PortalShortcut::onResponse(uint response, const QVariantMap &results)
{
    // Each Request answers once, so its subscription ends here, whatever the answer.
    QDBusConnection::sessionBus().disconnect(kService, pendingRequest_, kRequest,
                                             QStringLiteral("Response"), this,
                                             SLOT(onResponse(uint, QVariantMap)));
    // Per the portal's convention, 1 means the user cancelled and 2 means another failure.
    if (response != 0) {
        platformWarning(QStringLiteral("The desktop did not give Tapsel its shortcut \"Print the "
                                       "selection\" (answer %1).")
                            .arg(response));
        step_ = Step::Idle;
        return;
    }
    if (step_ == Step::Session) {
        // A string in the portal's first version, an object path in some.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // A string may also convert to QDBusObjectPath, so the type check sends strings down the
        // toString path.
        session_ = handle.canConvert<QDBusObjectPath>() && handle.userType() != QMetaType::QString
                       ? qvariant_cast<QDBusObjectPath>(handle).path()
                       : handle.toString();
        if (session_.isEmpty()) {
            step_ = Step::Idle;
            return;
        }
        // When the session already holds the shortcut, BindShortcuts is skipped.
        if (holdsShortcut(results.value(QStringLiteral("shortcuts"))))
            step_ = Step::Bound;
        else
            bind();
    } else if (step_ == Step::Bind) {
        step_ = Step::Bound;
    }
}

// Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
void PortalShortcut::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // Activations for another session or shortcut id are ignored.
    if (args.size() >= 2 && qvariant_cast<QDBusObjectPath>(args[0]).path() == session_ &&
        args[1].toString() == kShortcutId)
        emit activated();
}

namespace {

// The shortcut lives exactly as long as the grab that owns it.
class PortalGrab final : public HotKeyGrab {
public:
    explicit PortalGrab(std::function<void()> onRelease)
    {
        // Queued: the callback runs on a later loop turn, not inside the emit from onActivated, so
        // ending the grab there does not destroy shortcut_ while its slot runs.
        QObject::connect(
            &shortcut_, &PortalShortcut::activated, &shortcut_,
            [callback = std::move(onRelease)] {
                const std::function<void()> run = callback; // it may end this grab
                run();
            },
            Qt::QueuedConnection);
        // Started after the connection, so that no activation comes in before it is listened to.
        shortcut_.start();
    }

private:
    PortalShortcut shortcut_;
};

} // namespace

std::unique_ptr<HotKeyGrab> PortalHotKeys::grab(int keyCode, int modifiers,
                                                std::function<void()> onRelease)
{
    // The desktop's shortcut is Tapsel's one hot key; the user sets its keys there.
    Q_UNUSED(keyCode);
    Q_UNUSED(modifiers);
    // Every grab opens its own portal session, under the same session token.
    return std::make_unique<PortalGrab>(std::move(onRelease));
}

} // namespace platform::desktop
