// Starting at login: this user's autostart entry, written and removed by --autostart and the
// tray's "Start at Login", read back as the desktops read it.
#include "linux/desktop/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace platform::desktop;

namespace {

// XDG_CONFIG_HOME in a folder of the test's own, put back afterwards.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp_.path() + "/config"));
    }
    void TearDown() override
    {
        if (saved_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_);
    }
    QString entry() const { return tmp_.path() + "/config/autostart/com.orlenby.Tapsel.desktop"; }
    QByteArray read() const
    {
        QFile f(entry());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(entry()).path());
        QFile f(entry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir tmp_;

private:
    QByteArray saved_;
};

// desktop-file-validate's verdict on an entry, or an empty string when it is not installed.
QString validate(const QByteArray &text, const QString &folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/com.orlenby.Tapsel.desktop");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        return QStringLiteral("cannot write %1").arg(path);
    f.close();
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {path});
    p.waitForFinished(30000);
    const QString out =
        QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && out.trimmed().isEmpty() ? QStringLiteral("valid") : out;
}

} // namespace

TEST_F(Autostart, OnWritesTheEntryOfThisProgramAndOffRemovesIt)
{
    EXPECT_FALSE(autostartEnabled());
    QString error;
    ASSERT_TRUE(setAutostart(true, &error)) << error.toStdString();
    EXPECT_EQ(autostartEntryPath(), entry());
    EXPECT_TRUE(autostartEnabled());
    const QByteArray text = read();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains(
        "\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\n"))
        << text.toStdString();
    // The tray must be there before Tapsel puts its icon in it.
    for (const char *key : {"\nX-GNOME-Autostart-Delay=", "\nX-KDE-autostart-phase=2\n",
                            "\nX-KDE-autostart-after=panel\n", "\nStartupNotify=false\n"})
        EXPECT_TRUE(text.contains(key)) << key;
    // Again: still one entry, the same.
    ASSERT_TRUE(setAutostart(true));
    EXPECT_EQ(read(), text);
    EXPECT_EQ(QDir(tmp_.path() + "/config/autostart").entryList(QDir::Files).size(), 1);

    ASSERT_TRUE(setAutostart(false, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(autostartEnabled());
    EXPECT_TRUE(setAutostart(false)); // nothing to remove is no failure
}

TEST_F(Autostart, EveryExecutablePathMakesAValidEntryThatStartsIt)
{
    struct Case {
        const char *path;
        const char *exec;
    };
    const Case cases[] = {
        {"/usr/bin/tapsel", "Exec=/usr/bin/tapsel"},
        {"/home/ann/My Programs/tapsel", "Exec=\"/home/ann/My Programs/tapsel\""},
        {"/home/ann/100%/tapsel", "Exec=\"/home/ann/100%%/tapsel\""},
        {"/opt/a\"b$c`d/tapsel", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/tapsel\""},
        {"/opt/back\\slash/tapsel", "Exec=\"/opt/back\\\\\\\\slash/tapsel\""},
        {"/opt/Tapsel (kopie)/tapsel", "Exec=\"/opt/Tapsel (kopie)/tapsel\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray text = autostartEntry(QString::fromUtf8(c.path));
        EXPECT_TRUE(text.contains("\n" + QByteArray(c.exec) + "\n")) << text.toStdString();
        const QString verdict = validate(text, tmp_.path());
        EXPECT_TRUE(verdict.isEmpty() || verdict == "valid") << verdict.toStdString();
    }
}

TEST_F(Autostart, AnEntryTheDesktopSwitchedOffIsOff)
{
    const QByteArray entryText = autostartEntry(QStringLiteral("/usr/bin/tapsel"));
    for (const QByteArray &extra :
         {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        SCOPED_TRACE(extra.toStdString());
        write(QByteArray(entryText).replace("X-GNOME-Autostart-enabled=true\n", "") + extra);
        EXPECT_FALSE(autostartEnabled());
        StartAtLoginAction action(nullptr);
        EXPECT_FALSE(action.isChecked());
        // Choosing it turns it on again, in an entry of Tapsel's own.
        action.trigger();
        EXPECT_TRUE(action.isChecked());
        EXPECT_TRUE(autostartEnabled());
        EXPECT_FALSE(read().contains("Hidden=true"));
    }
}

TEST_F(Autostart, TheTrayItemFollowsTheEntryAndSaysWhyWhenItCannot)
{
    StartAtLoginAction action(nullptr);
    EXPECT_EQ(action.text(), "Start at Login");
    EXPECT_TRUE(action.isCheckable());
    EXPECT_FALSE(action.isChecked());
    action.trigger();
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(QFile::exists(entry()));
    // Turned off from the command line while the menu was closed: the next opening shows it.
    ASSERT_TRUE(setAutostart(false));
    action.refresh();
    EXPECT_FALSE(action.isChecked());

    // A configuration folder that cannot hold the entry: unchecked, and nothing written.
    QFile blocker(tmp_.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp_.path() + "/file"));
    QString error;
    EXPECT_FALSE(setAutostart(true, &error));
    EXPECT_TRUE(error.contains(tmp_.path() + "/file")) << error.toStdString();
    action.trigger();
    EXPECT_FALSE(action.isChecked());
}

// Something other than a plain file where the entry goes: never written through, never read
// in a way that waits, and never taken for an entry.
TEST_F(Autostart, OnlyAPlainFileIsAnEntry)
{
    const QString elsewhere = tmp_.path() + "/elsewhere.desktop";
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(autostartEntry(QStringLiteral("/usr/bin/tapsel")));
    target.close();
    const QByteArray before = autostartEntry(QStringLiteral("/usr/bin/tapsel"));
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"a symbolic link", [&](const QString &p) { QFile::link(elsewhere, p); }},
        {"a FIFO", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"a folder", [](const QString &p) { QDir().mkpath(p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(entry()).path());
        c.make(entry());
        EXPECT_FALSE(autostartEnabled());
        QString error;
        EXPECT_FALSE(setAutostart(true, &error));
        EXPECT_TRUE(error.contains("not a plain file")) << error.toStdString();
        QFile back(elsewhere);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), before);
        QFile::remove(entry());
        QDir().rmdir(entry());
    }
    // An entry far larger than any entry is none.
    write(autostartEntry(QStringLiteral("/usr/bin/tapsel")) + QByteArray(128 * 1024, '#'));
    EXPECT_FALSE(autostartEnabled());
}
