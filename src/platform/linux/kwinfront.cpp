/*
 * Learns which window KWin has active by loading a small KWin script that calls Front() over the
 * session bus whenever the active window changes. instance() sets this up once per process and
 * returns nullptr when any step fails. start() exports this object, writes the script to a
 * temporary file, then loads and runs it; stop() unloads it on quit or destruction. Front() keeps
 * only calls that come from KWin's own bus name and records the window in focused_.
 */
#include "platform/linux/kwinfront.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

namespace platform::linux_x11 {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kObjectPath = QStringLiteral("/com/orlenby/Tapsel/Front");
// Each call blocks for at most two seconds.
constexpr int kCallMs = 2000;

// Plasma 5 names the active window a client, Plasma 6 a window.
const char *const kScript = R"(
function tell() {
    var w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
    callDBus("%1", "%2", "com.orlenby.Tapsel.Front", "Front",
             w ? String(w.resourceClass || "") : "", w ? String(w.desktopFileName || "") : "",
             w ? !!w.windowId : false);
}
(workspace.windowActivated || workspace.clientActivated).connect(tell);
tell();
)";

QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                  const QList<QVariant> &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kKWin, path, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, kCallMs);
}

} // namespace

KWinFront *KWinFront::instance()
{
    // A static initialised once: a failed start gives nullptr for the rest of the process and is
    // never tried again.
    static KWinFront *front = [] {
        auto *f = new KWinFront;
        if (f->start())
            return f;
        delete f;
        return static_cast<KWinFront *>(nullptr);
    }();
    return front;
}

bool KWinFront::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // KWin's unique bus name, kept so that Front() can refuse calls from any other sender.
    const auto owner = bus.interface()->serviceOwner(kKWin);
    if (!owner.isValid() || owner.value().isEmpty())
        return false;
    kwinOwner_ = owner.value();
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // KWin reads the file when the script starts, on a thread of its own: it stays while
    // Tapsel runs.
    script_.setFileTemplate(QDir::tempPath() + QStringLiteral("/tapsel-front-XXXXXX.js"));
    if (!script_.open())
        return false;
    // %1 and %2 become this process's unique bus name and the object path, the target of the
    // script's callDBus.
    script_.write(QString::fromLatin1(kScript).arg(bus.baseService(), kObjectPath).toUtf8());
    script_.flush();
    // The process id makes the script name unique per running process, so that unloadScript
    // removes only this process's script.
    scriptName_ = QStringLiteral("tapsel-front-%1").arg(QCoreApplication::applicationPid());
    const QDBusMessage loaded =
        call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("loadScript"),
             {script_.fileName(), scriptName_});
    // loadScript answers with the script's id; a negative id means it was not loaded.
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
        loaded.arguments().first().toInt() < 0)
        return false;
    // Plasma 5 puts the script at /<id>, Plasma 6 at /Scripting/Script<id>.
    const int id = loaded.arguments().first().toInt();
    const QString run = QStringLiteral("run");
    const QString script = QStringLiteral("org.kde.kwin.Script");
    // Run is tried at both object paths; when neither answers, stop() unloads the script that was
    // already loaded.
    if (call(QStringLiteral("/%1").arg(id), script, run).type() != QDBusMessage::ReplyMessage &&
        call(QStringLiteral("/Scripting/Script%1").arg(id), script, run).type() !=
            QDBusMessage::ReplyMessage) {
        stop();
        return false;
    }
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     &KWinFront::stop);
    return true;
}

KWinFront::~KWinFront() { stop(); }

void KWinFront::stop()
{
    // The name is cleared after unloading, so stop() on quit and again in the destructor unloads
    // only once.
    if (scriptName_.isEmpty())
        return;
    call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {scriptName_});
    scriptName_.clear();
}

void KWinFront::Front(const QString &resourceClass, const QString &desktopFile, bool x11)
{
    // Only KWin's word counts.
    if (calledFromDBus() && message().service() != kwinOwner_)
        return;
    FocusedWindow w;
    // Found when either name is given; the resource class is preferred as the app id, and the
    // desktop file name is used only when the class is empty.
    w.found = !resourceClass.isEmpty() || !desktopFile.isEmpty();
    w.xwayland = x11;
    w.appId = resourceClass.isEmpty() ? desktopFile : resourceClass;
    focused_ = w;
}

} // namespace platform::linux_x11
