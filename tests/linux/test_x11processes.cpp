// The real processes-and-keystrokes service on an X server: a real editor and a real terminal
// in front, the user's keys played by xdotool, the clipboard read back with xclip.
#include "linux/desktop/linuxplatform.h"
#include "linux/desktop/terminals.h"
#include "linux/x11/x11processes.h"
#include "linux/x11/x11util.h"

#include "support/waiting.h"
#include "support/xdisplay.h"
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a tool to its end while the event loop turns: the tool may ask this process for a
// selection it owns.
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return {};
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString xdotool(const QStringList &args) { return run(QStringLiteral("xdotool"), args).trimmed(); }

QString clipboardText()
{
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

QString activeWindow() { return xdotool({QStringLiteral("getactivewindow")}); }

bool activate(const QString &window)
{
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return waitUntil([&] { return activeWindow() == window; });
}

class X11ProcessesTest : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped())
            return;
        processes = platform::x11::makeProcesses();
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override
    {
        for (auto &app : apps) {
            app->kill();
            app->waitForFinished(3000);
        }
    }

    // Starts a program and returns its visible window, in front.
    QString start(const QString &program, const QStringList &args)
    {
        auto &app = apps.emplace_back(std::make_unique<QProcess>());
        // Settings of its own: a killed editor must leave no session behind for the next one
        // (or for anyone else's) to offer to restore.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        app->setProcessEnvironment(environment);
        app->start(program, args);
        if (!app->waitForStarted(5000))
            return {};
        QString window;
        waitUntil(
            [&] {
                window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(app->processId())})
                             .section(QLatin1Char('\n'), -1);
                return !window.isEmpty();
            },
            20000);
        if (!window.isEmpty() && !activate(window))
            return {};
        return window;
    }

    QString startMousepad(const QString &text)
    {
        const QString path = dir.filePath(QStringLiteral("selection.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text.toUtf8());
        file.close();
        return start(QStringLiteral("mousepad"), {path});
    }

    QString startTerminal(const QString &command)
    {
        return start(QStringLiteral("xterm"),
                     {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), command});
    }

    void postCopy()
    {
        processes->PostCommandKeyEvent(true);
        processes->PostKeyEvent(QStringLiteral("C"), 8, true);
        processes->PostKeyEvent(QStringLiteral("C"), 8, false);
        processes->PostCommandKeyEvent(false);
    }

    // Something other than the expected text, so that a copy shows.
    void markClipboard()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("marker"));
        ASSERT_TRUE(waitUntil([] { return clipboardText() == QLatin1String("marker"); }));
    }

    std::unique_ptr<platform::Processes> processes;
    std::vector<std::unique_ptr<QProcess>> apps;
    QTemporaryDir dir;
};

// With a key the user still holds (from the hot key), the posted Ctrl+C must still be a Copy.
TEST_F(X11ProcessesTest, CopyKeystrokeCopiesTheEditorsSelection)
{
    const QString text = QStringLiteral("Hello from mousepad\nsecond line");
    const QString editor = startMousepad(text);
    ASSERT_FALSE(editor.isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});

    for (const QString &held :
         {QString(), QStringLiteral("alt"), QStringLiteral("shift"), QStringLiteral("ctrl+alt")}) {
        SCOPED_TRACE(held.isEmpty() ? QStringLiteral("nothing held").toStdString()
                                    : held.toStdString());
        markClipboard();
        EXPECT_EQ(processes->GetFrontProcessCreator(), QStringLiteral("Mousepad"));
        if (!held.isEmpty()) {
            xdotool({QStringLiteral("keydown"), held});
            QTimer::singleShot(300, [held] {
                QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("keyup"), held});
            });
        }
        postCopy();
        EXPECT_TRUE(waitUntil([&] { return clipboardText() == text; }))
            << clipboardText().toStdString();
        settle(400); // the key the timer lets go of
    }

    // A layout without Latin letters in front: the key that is "C" in another group copies.
    struct RestoreLayout {
        ~RestoreLayout() { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }
    } restore;
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"),
                                {QStringLiteral("-layout"), QStringLiteral("ru,us")}),
              0);
    markClipboard();
    postCopy();
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == text; }))
        << clipboardText().toStdString();
}

// Ctrl+C would interrupt the program in the terminal; its selection is copied all the same.
// A terminal is known by its name, or by what it does: its process holds a pseudo-terminal's
// master, whatever it is called.
TEST_F(X11ProcessesTest, TerminalGetsNoInterruptAndItsSelectionIsCopied)
{
    const struct {
        const char *name;
        QStringList options;
        QString identity;
    } cases[] = {
        {"a terminal by its name", {}, QStringLiteral("XTerm")},
        {"a terminal by any other name",
         {QStringLiteral("-class"), QStringLiteral("Shellwin"), QStringLiteral("-name"),
          QStringLiteral("shellwin")},
         QStringLiteral("Shellwin")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString terminal =
            start(QStringLiteral("xterm"),
                  c.options + QStringList{QStringLiteral("-e"), QStringLiteral("sh"),
                                          QStringLiteral("-c"),
                                          QStringLiteral("echo chosen words; sleep 60")});
        ASSERT_FALSE(terminal.isEmpty());
        QProcess &xterm = *apps.back();
        markClipboard();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), terminal,
                 QStringLiteral("20"), QStringLiteral("8"), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("--delay"),
                 QStringLiteral("50"), QStringLiteral("1")});
        ASSERT_TRUE(waitUntil([] {
            return QGuiApplication::clipboard()->text(QClipboard::Selection).trimmed() ==
                   QLatin1String("chosen words");
        }));

        EXPECT_EQ(processes->GetFrontProcessCreator(), c.identity);
        postCopy();
        EXPECT_TRUE(waitUntil([] {
            return clipboardText().trimmed() == QLatin1String("chosen words");
        })) << clipboardText().toStdString();
        settle(500);
        EXPECT_EQ(xterm.state(), QProcess::Running);
        xterm.kill();
        xterm.waitForFinished(3000);
    }
}

// In a Wayland session no X11 window in front means a native program is: no posted key reaches
// it, and it may be a terminal. What is selected (PRIMARY, which mutter hands over to X11)
// is the copy, with its HTML so that a browser's styles print. Outside Wayland, nothing in
// front has nothing to copy.
TEST_F(X11ProcessesTest, NoX11WindowInFrontOfAWaylandSessionCopiesWhatIsSelected)
{
    const struct {
        const char *name;
        const char *waylandDisplay; // nullptr: not a Wayland session
        QString copied;
        QByteArray html;
    } cases[] = {
        {"a Wayland session", "wayland-test", QStringLiteral("words selected natively"),
         "<b>words</b> selected natively"},
        {"an X11 session", nullptr, QStringLiteral("marker"), {}},
    };
    struct RestoreSession {
        QByteArray display = qgetenv("WAYLAND_DISPLAY");
        QByteArray type = qgetenv("XDG_SESSION_TYPE");
        ~RestoreSession()
        {
            qputenv("WAYLAND_DISPLAY", display);
            qputenv("XDG_SESSION_TYPE", type);
        }
    } restore;
    // The selection of a program without an X11 window, as mutter's is.
    QFile text(dir.filePath(QStringLiteral("primary.txt")));
    QFile html(dir.filePath(QStringLiteral("primary.html")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && html.open(QIODevice::WriteOnly));
    text.write("words selected natively");
    html.write(cases[0].html);
    text.close();
    html.close();
    QProcess owner;
    owner.start(QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard_owner"),
                {QStringLiteral("--selection"), QStringLiteral("PRIMARY"),
                 QStringLiteral("UTF8_STRING=") + text.fileName(),
                 QStringLiteral("text/html=") + html.fileName()});
    ASSERT_TRUE(owner.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([] {
        return QGuiApplication::clipboard()->text(QClipboard::Selection) ==
               QLatin1String("words selected natively");
    }));
    // No X11 window in front, as mutter says it while a native window has the focus.
    const platform::x11::X11 x = platform::x11::x11();
    ASSERT_TRUE(x);
    platform::x11::Atoms atoms;
    const uint32_t none = XCB_WINDOW_NONE;
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.root,
                        atoms.get(x.connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &none);
    xcb_flush(x.connection);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("WAYLAND_DISPLAY", c.waylandDisplay ? QByteArray(c.waylandDisplay) : QByteArray());
        qputenv("XDG_SESSION_TYPE", c.waylandDisplay ? "wayland" : "x11");
        markClipboard();
        postCopy();
        settle(500);
        EXPECT_EQ(clipboardText().toStdString(), c.copied.toStdString());
        const QString copiedHtml =
            run(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("text/html")});
        EXPECT_EQ(copiedHtml.toStdString(), c.html.toStdString());
    }
    owner.kill();
    owner.waitForFinished(3000);
}

// A process of the test's own making that waits, holding a pseudo-terminal's master or not.
class WaitingChild {
public:
    explicit WaitingChild(bool holdsTerminal)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            if (holdsTerminal && ::posix_openpt(O_RDWR | O_NOCTTY) < 0)
                ::_exit(1);
            [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char byte;
        if (pid < 0 || ::read(ready[0], &byte, 1) != 1)
            pid = -1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~WaitingChild()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    WaitingChild(const WaitingChild &) = delete;
    WaitingChild &operator=(const WaitingChild &) = delete;
    pid_t pid = -1;
};

// The signal itself, on processes of this test's own making.
TEST(PseudoTerminalSignal, OnlyAProcessHoldingAMasterCounts)
{
    const struct {
        const char *name;
        bool opensMaster;
    } cases[] = {{"holds /dev/ptmx", true}, {"holds no terminal", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WaitingChild child(c.opensMaster);
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(platform::x11::holdsPseudoTerminalMaster(child.pid), c.opensMaster);
    }
    EXPECT_FALSE(platform::x11::holdsPseudoTerminalMaster(0));
    EXPECT_FALSE(platform::x11::holdsPseudoTerminalMaster(-1));
}

// A native Wayland program in front: terminals get no Ctrl+C, known by name or by a process
// holding a pseudo-terminal (a terminal that is on no list, one inside an IDE).
TEST(WaylandTerminal, CopiesFromWhatIsSelected)
{
    const struct {
        const char *appId;
        bool primary; // without a pseudo-terminal; with one, always
    } cases[] = {{"rio", true},
                 {"com.raggesilver.BlackBox", true},
                 {"foot", true},
                 {"org.kde.konsole", true},
                 {"org.gnome.TextEditor", false},
                 {"", true}};
    for (const bool withTerminal : {false, true}) {
        const WaitingChild child(withTerminal);
        ASSERT_GT(child.pid, 0);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.appId) + (withTerminal ? ", a pseudo-terminal" : ""));
            EXPECT_EQ(platform::desktop::copyFromPrimary(QString::fromLatin1(c.appId), child.pid),
                      c.primary || withTerminal);
        }
    }
}

TEST_F(X11ProcessesTest, SetProcessWithCreatorFrontReturnsToTheWindowTheUserLeft)
{
    const QString first = startTerminal(QStringLiteral("sleep 60"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(processes->GetFrontProcessCreator(), QStringLiteral("XTerm"));
    const QString second = startTerminal(QStringLiteral("sleep 60"));
    ASSERT_FALSE(second.isEmpty());

    // Another window of the same application came on top; the user's window comes back.
    EXPECT_EQ(processes->SetProcessWithCreatorFront(QStringLiteral("XTerm")), 0);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == first; }));

    // That window closed: any window of the application will do.
    apps.front()->kill();
    apps.front()->waitForFinished(3000);
    EXPECT_EQ(processes->SetProcessWithCreatorFront(QStringLiteral("XTerm")), 0);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == second; }));

    EXPECT_EQ(processes->SetProcessWithCreatorFront(QStringLiteral("NoSuchApplication")), -1);
    EXPECT_EQ(processes->SetProcessWithCreatorFront(QString()), -1);
    settle(200);
    EXPECT_EQ(activeWindow(), second);
}

TEST_F(X11ProcessesTest, BringProcessFrontActivatesTapselsOwnWindow)
{
    EXPECT_EQ(processes->BringProcessFront(), 0); // nothing of ours shown: nothing happens
    const QString terminal = startTerminal(QStringLiteral("sleep 60"));
    ASSERT_FALSE(terminal.isEmpty());
    EXPECT_EQ(processes->BringProcessFront(), 0);
    settle(200);
    EXPECT_EQ(activeWindow(), terminal);

    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle(); }));
    ASSERT_TRUE(activate(terminal));
    EXPECT_EQ(processes->BringProcessFront(), 0);
    const QString own = QString::number(window.winId());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == own; }));
    EXPECT_EQ(processes->GetFrontProcessCreator(), processes->GetMyCreator());
    EXPECT_EQ(processes->GetMyCreator(), QStringLiteral("Tapsel"));

    EXPECT_EQ(processes->SetProcessWithCreatorFront(QStringLiteral("XTerm")), 0);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == terminal; }));
    EXPECT_EQ(processes->SetProcessWithCreatorFront(QStringLiteral("Tapsel")), 0);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == own; }));
}

} // namespace
