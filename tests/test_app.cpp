// The application object: start-up with and without preference files, the application
// events, the About and Preferences commands, and the one graceful quit.
#include "common/module1.h"
#include "platform/points.h"
#include "platform/timer.h"
#include "prefs/preferencefiles.h"
#include "prefs/preferenceswindow.h"
#include "shell/aboutwindow.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "shell/pictures.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "triggers/hotkeywindow.h"
#include "triggers/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <functional>

namespace {

// Creates missing parent directories first; a failed open ends only this helper, so callers then
// read back nothing.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as an empty array, so tests compare contents without checking
    // existence.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The process start as main runs it, without the event loop.
class AppTest : public PlatformTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the App is made, then the menu handlers are bound and the
        // main window created, all before any test calls Open.
        PlatformTest::SetUp();
        app = std::make_unique<App>();
        app->menu = &Menu::instance();
        app->BindMenuHandlers();
        MainWindow::instance();
    }
    void TearDown() override
    {
        // The App goes before the base tear-down.
        app.reset();
        PlatformTest::TearDown();
    }
    // Colon paths resolve inside the fake files' temporary directory.
    QString file(const QString &colonPath) { return fx().files.resolve(colonPath); }
    // Runs what a Quit command queued.
    void runQueued() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<App> app;
};

TEST_F(AppTest, FirstStartWithoutPreferenceFiles)
{
    app->Open();
    EXPECT_TRUE(Tapsel::exists());
    EXPECT_FALSE(Tapsel::instance().isVisible());
    EXPECT_TRUE(HotKeyWindow::exists());
    EXPECT_FALSE(HotKeyWindow::instance().isVisible());
    EXPECT_EQ(fx().hotKeys.live, 1);
    EXPECT_FALSE(PreferencesWindow::exists());
    EXPECT_FALSE(Module1::ViewPageSetUp || Module1::ViewPrinterDialog);
    EXPECT_FALSE(Module1::DockPageSetUpPref || Module1::DockPrintDialogPref);
    EXPECT_TRUE(fx().log.enabled);
    EXPECT_FALSE(MainWindow::instance().isVisible());
}

TEST_F(AppTest, StartWithPageSetUpTrueThenQuitSavesTheHiddenPreferencesWindow)
{
    // The page-setup file says true, and DockPrintDialogPref is set beforehand so the expectations
    // show Open resetting it.
    writeFile(file(Prefs::kPageSetUpFile), "PageSetUpTrue\n");
    Module1::DockPrintDialogPref = true;
    app->Open();
    EXPECT_TRUE(Module1::ViewPageSetUp);
    EXPECT_FALSE(Module1::ViewPrinterDialog);
    EXPECT_FALSE(Module1::DockPrintDialogPref);
    ASSERT_TRUE(PreferencesWindow::exists());
    EXPECT_FALSE(PreferencesWindow::instance().isVisible());

    // Quit writes both preference files, releases the hot-key grab, ends the log with App.Close
    // and makes one half-second delay.
    app->Quit();
    EXPECT_EQ(readFile(file(Prefs::kPageSetUpFile)).trimmed(), "PageSetUpTrue");
    EXPECT_EQ(readFile(file(Prefs::kPrinterDialogFile)).trimmed(), "PrintDialogFalse");
    EXPECT_EQ(fx().hotKeys.live, 0);
    EXPECT_EQ(fx().log.lines.last(), "App.Close");
    EXPECT_EQ(fx().log.delays, QList<double>{0.5});
}

TEST_F(AppTest, EveryQuitCommandQuitsOnceThroughTheSameSteps)
{
    struct Path {
        const char *name;
        std::function<void()> quit;
        // The lines expected across both requests.
        QStringList log; // asked twice
    };
    const QString event = QStringLiteral("HandleAppleEvent: aevt quit");
    const Path paths[] = {
        {"menu Quit", [] { Menu::instance().FileQuit->trigger(); }, {"App.Close"}},
        {"tray Quit", [this] { fx().dock.appItems.last()->trigger(); }, {"App.Close"}},
        {"event-log Quit button",
         [] { MainWindow::instance().PushButton1->click(); },
         {"App.Close"}},
        {"quit event",
         [this] {
             // The event is logged and left to the platform (false), so the test quits as the
             // platform would; each request logs the event line, around a single App.Close.
             if (!app->HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("quit")))
                 app->Quit();
         },
         {event, "App.Close", event}},
    };
    // The tray path triggers the last application menu item handed to the dock.
    fx().dock.setApplicationMenuItems(Menu::instance().applicationMenuItems());
    for (const Path &p : paths) {
        SCOPED_TRACE(p.name);
        // A fresh App per path, built as SetUp builds one, so each path starts from no quit.
        app = std::make_unique<App>();
        app->menu = &Menu::instance();
        app->BindMenuHandlers();
        MainWindow::instance();
        app->Open();
        PreferencesWindow::showWindow();
        // Cleared after Open so only the lines quitting writes are compared.
        fx().log.lines.clear();
        fx().log.delays.clear();
        p.quit();
        p.quit(); // a second request while quitting changes nothing
        runQueued();
        EXPECT_TRUE(app->quitting());
        EXPECT_EQ(fx().log.lines, p.log);
        EXPECT_EQ(fx().log.delays, QList<double>{0.5});
        EXPECT_TRUE(QFile::exists(file(Prefs::kPageSetUpFile)));
        // Removed so the next path must write its own file.
        QFile::remove(file(Prefs::kPageSetUpFile));
        EXPECT_EQ(fx().hotKeys.live, 0);
        // Deferred deletions run so windows that quitting closed are checked as gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(MainWindow::exists());
        EXPECT_FALSE(PreferencesWindow::exists());
    }
}

// Ctrl+Q, as the menu shows it, quits from whichever of Tapsel's windows has the keyboard
// (the menu bar belongs to none of them); a modal dialog keeps it, as it keeps the menu.
TEST_F(AppTest, CtrlQQuitsFromEveryWindow)
{
    const struct {
        const char *name;
        std::function<QWidget *()> window;
    } windows[] = {
        {"Preferences", [] { return static_cast<QWidget *>(&PreferencesWindow::instance()); }},
        {"About", [] { return static_cast<QWidget *>(&AboutTapselWindow::instance()); }},
        {"event log", [] { return static_cast<QWidget *>(&MainWindow::instance()); }},
        {"palette", [] { return static_cast<QWidget *>(&Tapsel::instance()); }},
    };
    auto press = [](QWidget *target, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Q, modifiers, QStringLiteral("q"));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Q, modifiers, QStringLiteral("q"));
        QApplication::sendEvent(target, &up);
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        app = std::make_unique<App>();
        app->menu = &Menu::instance();
        app->BindMenuHandlers();
        MainWindow::instance();
        app->Open();
        QWidget *window = w.window();
        window->show();
        // Keys go to the focused widget when there is one, as the keyboard would send them.
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        press(target, Qt::NoModifier); // a plain Q is typing
        runQueued();
        EXPECT_FALSE(app->quitting());
        press(target, Qt::ControlModifier);
        runQueued();
        EXPECT_TRUE(app->quitting());
        // Exactly one App.Close however the quit arrived.
        EXPECT_EQ(fx().log.lines.count("App.Close"), 1);
        fx().log.lines.clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // No Open here: only the modal widget is shown, and Ctrl+Q on it must not quit.
    app = std::make_unique<App>();
    app->menu = &Menu::instance();
    app->BindMenuHandlers();
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    press(&modal, Qt::ControlModifier);
    runQueued();
    EXPECT_FALSE(app->quitting());
}

TEST_F(AppTest, QuitWhileAPrintWaitsGivesTheUserClipboardBack)
{
    app->Open();
    fx().clipboard.setPlain(QStringLiteral("mine"));
    fx().clipboard.add(QStringLiteral("image/png"), QByteArray("png bytes"));
    // A snapshot of both of the user's formats, to compare after Quit.
    const platform::ClipboardContents before = fx().clipboard.data;
    // Starting the print takes the clipboard, so it must differ before the quit.
    Tapsel::instance().PMPrintOneCopyNoStamp->click();
    ASSERT_NE(fx().clipboard.data, before);
    app->Quit();
    // Quit restores both formats exactly and leaves the print timer in mode 0.
    EXPECT_EQ(fx().clipboard.data, before);
    EXPECT_EQ(Tapsel::instance().PrintNoStampTimer1->Mode(), 0);
}

TEST_F(AppTest, EveryApplicationEventLogsOneLineAndIsLeftToThePlatform)
{
    // Unknown and empty classes and IDs are included.
    const QList<QPair<QString, QString>> events = {
        {"aevt", "oapp"}, {"aevt", "rapp"}, {"aevt", "quit"}, {"aevt", "odoc"},
        {"GURL", "GURL"}, {"misc", ""},     {"", ""},
    };
    for (const auto &[eventClass, eventID] : events) {
        fx().log.lines.clear();
        EXPECT_FALSE(app->HandleAppleEvent(eventClass, eventID));
        // Each event logs its class and ID after the prefix, one space apart even when the ID is
        // empty.
        EXPECT_EQ(fx().log.lines, QStringList{"HandleAppleEvent: " + eventClass + " " + eventID});
    }
    // Not even the quit event quits when it arrives here.
    EXPECT_FALSE(app->quitting());
}

TEST_F(AppTest, AboutWindowShowsThePictureReadOnce)
{
    // Loaded once before counting, so any later load would show in the count.
    Pictures::Tapsel2();
    const int loads = Pictures::loads();
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(app->AboutTapsel_Action());
        // A second call while the window is open must not make another.
        EXPECT_FALSE(app->AboutTapsel_Action()); // again while open: the same window
        AboutTapselWindow &w = AboutTapselWindow::instance();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), "About Tapsel 2.0");
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(w.size(), QSize(platform::pt(530), platform::pt(406)));
        // In the middle of the screen (give or take a window frame).
        const QPoint offCentre =
            w.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // Up to 8 pixels off centre are allowed for the window frame.
        EXPECT_LE(offCentre.manhattanLength(), 8);
        EXPECT_EQ(w.ImageWell1->geometry(), platform::ptRect(0, 0, 530, 406));
        // The same cache key shows the window uses the picture already loaded.
        EXPECT_EQ(w.ImageWell1->pixmap().cacheKey(), Pictures::Tapsel2().cacheKey());
        EXPECT_FALSE(w.ImageWell1->pixmap().isNull());
        w.close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(AboutTapselWindow::exists());
    }
    // Two rounds of opening and closing leave the load count unchanged.
    EXPECT_EQ(Pictures::loads(), loads);
}

TEST_F(AppTest, MenuCommandsOpenTheirWindowsAndAreEnabledWheneverMenusShow)
{
    QAction *about = Menu::instance().AboutTapsel;
    QAction *prefs = Menu::instance().FilePreferences;
    about->setEnabled(false);
    prefs->setEnabled(false);
    // Both commands were disabled just before, so only this call can enable them.
    app->EnableMenuItems();
    EXPECT_TRUE(about->isEnabled());
    EXPECT_TRUE(prefs->isEnabled());

    prefs->trigger();
    ASSERT_TRUE(PreferencesWindow::exists());
    EXPECT_TRUE(PreferencesWindow::instance().isVisible());
    about->trigger();
    EXPECT_TRUE(AboutTapselWindow::exists());
    // Opening Preferences again does not quit.
    EXPECT_FALSE(app->FilePreferences_Action());
    EXPECT_FALSE(app->quitting());
}

TEST_F(AppTest, FileTypesAreDeclaredInOrder)
{
    DeclareFileTypes();
    QStringList declared;
    // Each type becomes name|creator|type|extension, and the list order must match the declaration
    // order.
    for (const FileType &t : DeclaredFileTypes())
        declared << t.name + "|" + t.creator + "|" + t.type + "|" + t.extension;
    EXPECT_EQ(declared, QStringList({"text|????|TEXT|.txt", "text clipping|drag|clpt|",
                                     "MyPrefs|ttxt|TEXT|", "LumvanePreferences|ttxt|TEXT|"}));
}
