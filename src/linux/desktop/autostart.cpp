#include "linux/desktop/autostart.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "platform/applicationid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::desktop {

namespace {

constexpr qsizetype kMostEntryBytes = 64 * 1024; // an entry is a few hundred bytes

// The entry's text, when it is a plain file of the user's: never through a symbolic link, never
// waiting on a FIFO or a device, never more than an entry can be.
std::optional<QByteArray> readEntry(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostEntryBytes) {
        QByteArray bytes(kMostEntryBytes + 1, Qt::Uninitialized);
        qsizetype got = 0;
        for (ssize_t n; got < bytes.size() &&
                        (n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got))) > 0;)
            got += n;
        if (got <= kMostEntryBytes)
            text = bytes.left(got);
    }
    ::close(fd);
    return text;
}

// Whether something other than a plain file stands where the entry goes.
bool notAPlainFile(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// An Exec argument as the desktop entry rules want it: quoted when it holds anything but
// plain path characters, then escaped once more as a string value.
QString execArgument(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted;
    for (QChar c : path) {
        if (c == QChar('"') || c == QChar('`') || c == QChar('$') || c == QChar('\\'))
            quoted += QChar('\\');
        quoted += c;
    }
    quoted.replace(QChar('\\'), QStringLiteral("\\\\"));
    quoted.replace(QChar('%'), QStringLiteral("%%"));
    return QChar('"') + quoted + QChar('"');
}

} // namespace

QString autostartEntryPath()
{
    // Qt follows XDG_CONFIG_HOME, falling back on ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/%1.desktop").arg(QString::fromLatin1(kApplicationId));
}

QByteArray autostartEntry(const QString &executable)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Tapsel\n"
                                   "Comment=Print what you selected\n"
                                   "Exec=%1\n"
                                   "Icon=%2\n"
                                   "Terminal=false\n"
                                   "StartupNotify=false\n"
                                   // Late enough that the panel's tray is there for the icon.
                                   "X-GNOME-Autostart-enabled=true\n"
                                   "X-GNOME-Autostart-Delay=5\n"
                                   "X-KDE-autostart-phase=2\n"
                                   "X-KDE-autostart-after=panel\n"
                                   "X-LXQt-Need-Tray=true\n")
                        .arg(execArgument(executable), QString::fromLatin1(kApplicationId));
    return entry.toUtf8();
}

bool autostartEnabled()
{
    const std::optional<QByteArray> text = readEntry(autostartEntryPath());
    if (!text)
        return false;
    // Turned off by the desktop's own settings, which leave the file with Hidden=true.
    for (const QByteArray &line : text->split('\n')) {
        const QByteArray l = line.trimmed();
        if (l == "Hidden=true" || l == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool setAutostart(bool on, QString *error)
{
    const QString path = autostartEntryPath();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!on) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return fail(QStringLiteral("cannot remove %1").arg(path));
        return true;
    }
    // A link would be written through (to a file anywhere); a FIFO or a folder is no entry.
    if (notAPlainFile(path))
        return fail(QStringLiteral("%1 is not a plain file; left as it is").arg(path));
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail(QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).path()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(autostartEntry(QCoreApplication::applicationFilePath())) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

StartAtLoginAction::StartAtLoginAction(QObject *parent)
    : QAction(QStringLiteral("Start at Login"), parent)
{
    setObjectName(QStringLiteral("StartAtLogin"));
    setCheckable(true);
    refresh();
    connect(this, &QAction::triggered, this, [this](bool on) {
        QString error;
        if (!setAutostart(on, &error))
            platformWarning(QStringLiteral("Start at Login: %1").arg(error));
        refresh();
    });
}

void StartAtLoginAction::refresh() { setChecked(autostartEnabled()); }

} // namespace platform::desktop
