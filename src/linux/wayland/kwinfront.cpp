#include "linux/wayland/kwinfront.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

namespace platform::wayland {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kObjectPath = QStringLiteral("/com/orlenby/Tapsel/Front");
constexpr int kCallMs = 2000;

// Plasma 5 names the active window a client, Plasma 6 a window.
const char *const kScript = R"(
function tell() {
    var w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
    callDBus("%1", "%2", "com.orlenby.Tapsel.Front", "Front",
             w ? String(w.resourceClass || "") : "", w ? String(w.desktopFileName || "") : "",
             w ? !!w.windowId : false, w ? String(w.internalId) : "", w ? String(w.pid || 0) : "0");
}
(workspace.windowActivated || workspace.clientActivated).connect(tell);
tell();
)";

const char *const kFocusScript = R"(
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; ++i) {
    if (String(all[i].internalId) != "%1")
        continue;
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = all[i];
    else
        workspace.activeClient = all[i];
}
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
    const auto owner = bus.interface()->serviceOwner(kKWin);
    if (!owner.isValid() || owner.value().isEmpty())
        return false;
    kwinOwner_ = owner.value();
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // One name per user's session, so that the script of a Tapsel that crashed is found and
    // unloaded now rather than left running in KWin.
    scriptName_ = QStringLiteral("tapsel-front");
    call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {scriptName_});
    call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"),
         {QStringLiteral("tapsel-focus")});
    if (!load(script_, scriptName_,
              QString::fromLatin1(kScript).arg(bus.baseService(), kObjectPath))) {
        scriptName_.clear();
        return false;
    }
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     &KWinFront::stop);
    return true;
}

// Loads and runs TEXT as KWin's script NAME. KWin reads the file when the script starts, on a
// thread of its own: the file stays while Tapsel runs.
bool KWinFront::load(QTemporaryFile &file, const QString &name, const QString &text)
{
    if (!file.isOpen()) {
        file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tapsel-kwin-XXXXXX.js"));
        if (!file.open())
            return false;
    }
    file.resize(0);
    file.write(text.toUtf8());
    file.flush();
    const QDBusMessage loaded = call(QStringLiteral("/Scripting"), kScripting,
                                     QStringLiteral("loadScript"), {file.fileName(), name});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
        loaded.arguments().first().toInt() < 0)
        return false;
    // Plasma 5 puts the script at /<id>, Plasma 6 at /Scripting/Script<id>.
    const int id = loaded.arguments().first().toInt();
    const QString run = QStringLiteral("run");
    const QString script = QStringLiteral("org.kde.kwin.Script");
    if (call(QStringLiteral("/%1").arg(id), script, run).type() == QDBusMessage::ReplyMessage ||
        call(QStringLiteral("/Scripting/Script%1").arg(id), script, run).type() ==
            QDBusMessage::ReplyMessage)
        return true;
    call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {name});
    return false;
}

bool KWinFront::activate(const QString &resourceClass)
{
    const QString id = lastOfClass_.value(resourceClass.toLower());
    if (id.isEmpty())
        return false;
    // One script at a time does it; the one before has done its work.
    if (!focusScriptName_.isEmpty())
        call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"),
             {focusScriptName_});
    focusScriptName_ = QStringLiteral("tapsel-focus");
    return load(focusScript_, focusScriptName_, QString::fromLatin1(kFocusScript).arg(id));
}

KWinFront::~KWinFront() { stop(); }

void KWinFront::stop()
{
    for (QString *name : {&scriptName_, &focusScriptName_}) {
        if (!name->isEmpty())
            call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {*name});
        name->clear();
    }
    // Unloaded, the scripts' files are no longer read.
    script_.remove();
    focusScript_.remove();
}

void KWinFront::Front(const QString &resourceClass, const QString &desktopFile, bool x11,
                      const QString &windowId, const QString &pid)
{
    // Only KWin's word counts.
    if (calledFromDBus() && message().service() != kwinOwner_)
        return;
    FocusedWindow w;
    w.found = !resourceClass.isEmpty() || !desktopFile.isEmpty();
    w.xwayland = x11;
    w.appId = resourceClass.isEmpty() ? desktopFile : resourceClass;
    w.pid = pid.toLongLong(); // 0 when KWin does not say
    focused_ = w;
    if (w.found && !windowId.isEmpty())
        lastOfClass_.insert(w.appId.toLower(), windowId);
}

} // namespace platform::wayland
