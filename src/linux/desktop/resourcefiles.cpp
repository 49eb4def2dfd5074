/*
 * Maps colon paths onto files under one of two folders: the executable's own folder, or the user's
 * configuration folder. resolve rejects any part that could leave the base, asks baseFor for the
 * base, and joins the parts with slashes. baseFor keeps the executable's folder only when
 * onlyUserCanWrite accepts it and neither its canonical nor its cleaned path lies within a system
 * folder. makeFiles builds the object from the running application's folder and configHome().
 */
#include "linux/desktop/resourcefiles.h"

#include "linux/desktop/linuxplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::desktop {

namespace {

// True when path is the folder itself or lies below it. The slash is added so that "/usrx" is not
// within "/usr". A root folder already ends in a slash, so every absolute path is within "/".
bool within(const QString &path, const QString &folder)
{
    const QString f = QDir::cleanPath(folder);
    return path == f || path.startsWith(f == QLatin1String("/") ? f : f + QLatin1Char('/'));
}

} // namespace

bool onlyUserCanWrite(const QString &folder)
{
    // A folder that does not exist canonicalises to an empty path, so it never counts as the
    // user's own.
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return false;
    const uid_t me = ::geteuid();
    struct stat st {};
    // lstat of the canonical path: it must be a directory owned by the effective user, with
    // neither group nor others able to write.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != me || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    // Walks up one parent at a time, e.g. "/home/u/app" then "/home/u", "/home", "/", and succeeds
    // on reaching "/". Each parent must be owned by the user or root. A parent others can write to
    // passes only with the sticky bit, as a 1777 folder does.
    for (QString up = QFileInfo(path).path();; up = QFileInfo(up).path()) {
        if (::lstat(QFile::encodeName(up).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            (st.st_uid != me && st.st_uid != 0) ||
            ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)))
            return false;
        if (up == QLatin1String("/"))
            return true;
    }
}

QStringList ResourceFiles::defaultSystemFolders()
{
    QStringList folders = {
        QStringLiteral("/usr"),   QStringLiteral("/opt"),    QStringLiteral("/bin"),
        QStringLiteral("/sbin"),  QStringLiteral("/lib"),    QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/etc"),
        QStringLiteral("/var"),   QStringLiteral("/srv"),    QStringLiteral("/boot"),
        QStringLiteral("/snap"),  QStringLiteral("/nix"),    QStringLiteral("/app")};
#ifdef TAPSEL_INSTALL_PREFIX
    // The build's install prefix counts as a system folder too.
    folders.prepend(QStringLiteral(TAPSEL_INSTALL_PREFIX));
#endif
    return folders;
}

ResourceFiles::ResourceFiles(QString appDir, QString configHome, QStringList systemFolders)
    : appDir_(std::move(appDir)), configHome_(std::move(configHome)),
      systemFolders_(std::move(systemFolders))
{
}

// The executable's folder only when it is the user's own: an installed copy (root owns
// /usr/bin, and root too must write nothing there) and a folder others can write to keep
// their files in the user's configuration folder.
QString ResourceFiles::baseFor(const QString &) const
{
    // With no executable folder, or one others could change, files go to the configuration folder.
    if (appDir_.isEmpty() || !onlyUserCanWrite(appDir_))
        return configHome_;
    const QString canonical = QFileInfo(appDir_).canonicalFilePath();
    // Both the resolved and the unresolved spelling are checked, so a symlink into a system folder
    // or from one counts either way. An empty entry is skipped: it would match every absolute
    // path.
    for (const QString &system : systemFolders_)
        if (!system.isEmpty() &&
            (within(canonical, system) || within(QDir::cleanPath(appDir_), system)))
            return configHome_;
    return appDir_;
}

QString ResourceFiles::resolve(const QString &colonPath)
{
    // A path without the leading colon is not one of these paths.
    if (!colonPath.startsWith(QChar(':')))
        return {};
    // ":A:B" splits into "A" and "B" and becomes "<base>/A/B". ":" or "::B" yield an empty part
    // and are refused.
    const QStringList parts = colonPath.mid(1).split(QChar(':'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QChar('/')) || part.contains(QChar('\0')))
            return {};
    }
    const QString base = baseFor(parts.first());
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(base + QChar('/') + parts.join(QChar('/')));
}

QString configHome()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

std::unique_ptr<Files> makeFiles()
{
    return std::make_unique<ResourceFiles>(QCoreApplication::applicationDirPath(), configHome());
}

} // namespace platform::desktop
