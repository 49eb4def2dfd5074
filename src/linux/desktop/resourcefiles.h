// Colon paths (":Tapsel Resources:PageSetUp Preference") as files of the executable's
// folder when that folder is the user's own, else of $XDG_CONFIG_HOME (default ~/.config).
#pragma once

#include "platform/files.h"

#include <QStringList>

namespace platform::desktop {

class ResourceFiles : public Files {
public:
    // appDir: the executable's folder; configHome: where an installed copy keeps its files;
    // systemFolders: folders whose copies count as installed ones, however they are owned.
    ResourceFiles(QString appDir, QString configHome,
                  QStringList systemFolders = defaultSystemFolders());
    // Empty for a path that is not relative to the application's folder, or whose parts
    // would leave it ("..", ".", empty parts, slashes inside a part).
    QString resolve(const QString &colonPath) override;

    // The folder a leading colon stands for, given the path's first part.
    QString baseFor(const QString &firstPart) const;

    // The install prefix Tapsel was built for, and the folders of the system's own programs.
    static QStringList defaultSystemFolders();

private:
    QString appDir_;
    QString configHome_;
    QStringList systemFolders_;
};

// Whether the files of a folder are the user's alone: the folder is the user's, no one else
// can write to it, and no one else can swap it or any folder above it (only the user or root
// owns them, and a folder others may write to keeps their entries apart: the sticky bit).
bool onlyUserCanWrite(const QString &folder);

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString configHome();

} // namespace platform::desktop
