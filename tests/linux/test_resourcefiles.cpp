// The real file service: colon paths as files beside the executable when its folder is the
// user's alone, else in the user's configuration folder.
#include "linux/desktop/resourcefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::desktop::ResourceFiles;

TEST(ResourceFiles, ColonPathsBecomeFilesOfTheApplicationsFolder)
{
    QTemporaryDir tmp;
    ResourceFiles files(tmp.path() + "/bin", tmp.path() + "/config");
    QDir().mkpath(tmp.path() + "/bin");
    EXPECT_EQ(files.resolve(":Tapsel Resources:PageSetUp Preference"),
              tmp.path() + "/bin/Tapsel Resources/PageSetUp Preference");
    EXPECT_EQ(files.resolve(":Tapsel Resources"), tmp.path() + "/bin/Tapsel Resources");
}

TEST(ResourceFiles, AnInstalledCopyUsesTheConfigurationFolder)
{
    QTemporaryDir tmp;
    // The executable's folder lies under a plain file: nothing can ever be made there.
    QFile blocker(tmp.path() + "/usr");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ResourceFiles files(tmp.path() + "/usr/bin", tmp.path() + "/config");
    EXPECT_EQ(files.resolve(":Tapsel Resources:PrinterDialog Preference"),
              tmp.path() + "/config/Tapsel Resources/PrinterDialog Preference");
}

TEST(ResourceFiles, PathsThatWouldLeaveTheFolderAreRefused)
{
    QTemporaryDir tmp;
    ResourceFiles files(tmp.path(), tmp.path() + "/config");
    for (const char *bad : {"Tapsel Resources:PageSetUp Preference", "", ":", "::x",
                            ":Tapsel Resources:", ":..:etc:passwd", ":Tapsel Resources:..:..:x",
                            ":.:x", ":Tapsel Resources/../..:x", ":/etc/passwd"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(files.resolve(QString::fromUtf8(bad)), QString());
    }
}

TEST(ResourceFiles, ConfigurationFolderFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(platform::desktop::configHome(), "/somewhere/config");
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::desktop::configHome(), QDir::homePath() + "/.config");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::desktop::configHome(), QDir::homePath() + "/.config");
    if (had)
        qputenv("XDG_CONFIG_HOME", saved);
}

// The executable's folder holds the files only when it is the user's own and nobody else can
// write to it or swap it: an installed copy (a system folder, the install prefix; root owns
// /usr/bin, yet root too must write nothing there) and a folder others can write to use the
// configuration folder.
TEST(ResourceFiles, OnlyAFolderThatIsTheUsersAloneHoldsTheFiles)
{
    auto chmodTo = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const struct {
        const char *name;
        std::function<void(const QString &tmp, const QString &app)> prepare;
        bool beside;
        QStringList system; // system folders, under tmp
    } cases[] = {
        {"the user's own folder", {}, true, {}},
        {"a folder everyone may write to",
         [&](auto &, auto &app) { chmodTo(app, 0777); },
         false,
         {}},
        {"a folder its group may write to",
         [&](auto &, auto &app) { chmodTo(app, 0775); },
         false,
         {}},
        {"a folder above that others may swap",
         [&](auto &tmp, auto &) { chmodTo(tmp + "/home", 0777); },
         false,
         {}},
        {"a folder above that others may write to, with the sticky bit",
         [&](auto &tmp, auto &) { chmodTo(tmp + "/home", 01777); },
         true,
         {}},
        {"under the install prefix", {}, false, {"/home"}},
        {"a system folder", {}, false, {"/home/user"}},
        {"beside a system folder of a similar name", {}, true, {"/home/use"}},
        {"another user's folder",
         [&](auto &, auto &app) {
             if (::geteuid() != 0)
                 GTEST_SKIP() << "only root can give a folder away";
             const passwd *nobody = ::getpwnam("nobody");
             ASSERT_NE(nobody, nullptr);
             ASSERT_EQ(::chown(QFile::encodeName(app).constData(), nobody->pw_uid, -1), 0);
         },
         false,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString app = tmp.path() + "/home/user/tapsel";
        ASSERT_TRUE(QDir().mkpath(app));
        chmodTo(tmp.path() + "/home", 0755);
        chmodTo(tmp.path() + "/home/user", 0755);
        chmodTo(app, 0755);
        if (c.prepare)
            c.prepare(tmp.path(), app);
        if (IsSkipped())
            return;
        QStringList system;
        for (const QString &s : c.system)
            system.append(tmp.path() + s);
        ResourceFiles files(app, tmp.path() + "/config", system);
        EXPECT_EQ(files.resolve(":Tapsel Resources:PageSetUp Preference"),
                  (c.beside ? app : tmp.path() + "/config") +
                      "/Tapsel Resources/PageSetUp Preference");
    }
}

TEST(ResourceFiles, SystemFoldersIncludeTheInstallPrefixAndUsr)
{
    const QStringList folders = ResourceFiles::defaultSystemFolders();
    EXPECT_TRUE(folders.contains("/usr"));
    EXPECT_TRUE(folders.contains("/opt"));
    EXPECT_TRUE(folders.contains(QStringLiteral(TAPSEL_INSTALL_PREFIX)));
    // Even root's copy in /usr/bin keeps its files in the configuration folder.
    ResourceFiles files("/usr/bin", "/somewhere/config");
    EXPECT_EQ(files.resolve(":Tapsel Resources:PageSetUp Preference"),
              "/somewhere/config/Tapsel Resources/PageSetUp Preference");
}
