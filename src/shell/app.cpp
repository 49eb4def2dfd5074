#include "shell/app.h"

#include "common/util.h"
#include "platform/services.h"
#include "prefs/notifypreference.h"
#include "prefs/preferencefiles.h"
#include "prefs/preferenceswindow.h"
#include "shell/aboutwindow.h"
#include "shell/menu.h"
#include "shell/tapsel.h"
#include "triggers/hotkeywindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace {

App *theApp = nullptr;

QList<FileType> &fileTypes()
{
    static QList<FileType> types;
    return types;
}

void showInFront(QWidget &w)
{
    w.show();
    w.raise();
    w.activateWindow();
}

} // namespace

App::App()
{
    setObjectName(QStringLiteral("App"));
    theApp = this;
}

App::~App()
{
    if (theApp == this)
        theApp = nullptr;
}

App *App::instance() { return theApp; }

void App::BindMenuHandlers()
{
    connect(menu->AboutTapsel, &QAction::triggered, this, &App::AboutTapsel_Action);
    connect(menu->FilePreferences, &QAction::triggered, this, &App::FilePreferences_Action);
    // Later, so that the menu or button that asked has finished with itself.
    connect(menu->FileQuit, &QAction::triggered, this, &App::Quit, Qt::QueuedConnection);
    qApp->installEventFilter(this);
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    // A window's key press that is Quit's shortcut quits, as the menu says; a modal dialog
    // keeps it, as it keeps every command of the menu bar.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && menu) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        QAction *quit = menu->FileQuit;
        if (quit && quit->isEnabled() && !quit->shortcut().isEmpty() &&
            QKeySequence(key->keyCombination()) == quit->shortcut() &&
            !QApplication::activeModalWidget()) {
            if (!key->isAutoRepeat())
                quit->trigger();
            return true;
        }
    }
    return platform::Application::eventFilter(watched, event);
}

void App::Open()
{
    Tapsel::instance().hide();
    LoadPreferences();
    Prefs::LoadNotifyPreference();
    platform::log().DebugMessageEnableMBS(true);
    HotKeyWindow &hotKeys = HotKeyWindow::instance();
    hotKeys.show();
    hotKeys.hide();
    hotKeys.setVisible(false);
}

void App::Close()
{
    Util::Write(QStringLiteral("App.Close"));
    platform::log().DelayMBS(0.5);
}

void App::EnableMenuItems()
{
    const Menu &bar = menu ? *menu : Menu::instance();
    bar.AboutTapsel->setEnabled(true);
    bar.FilePreferences->setEnabled(true);
}

bool App::HandleAppleEvent(const QString &eventClass, const QString &eventID)
{
    Util::Write(QStringLiteral("HandleAppleEvent: ") + eventClass + QChar(' ') + eventID);
    return false;
}

bool App::AboutTapsel_Action()
{
    showInFront(AboutTapselWindow::instance());
    return false;
}

bool App::FilePreferences_Action()
{
    PreferencesWindow::showWindow();
    return false;
}

void App::Quit()
{
    if (quitting_)
        return;
    quitting_ = true;
    // A print that holds the user's clipboard aside gives it back first, wherever it waits.
    if (Tapsel::exists())
        Tapsel::instance().AbandonPrint();
    // Hidden windows too: a Preferences window made at start-up saves as it closes.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && !qobject_cast<QMenu *>(w) && !w->inherits("QMenuBar"))
            windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        if (w)
            w->close();
    Close();
    QCoreApplication::quit();
}

void App::DisplayLost()
{
    if (quitting_)
        return;
    quitting_ = true;
    if (PreferencesWindow::exists())
        SavePreferences();
    Util::Write(QStringLiteral("App.Close"));
    // Last: on a display that is truly gone the clipboard went with it, and a call into it
    // may end the process at once.
    if (Tapsel::exists())
        Tapsel::instance().AbandonPrint();
}

void DeclareFileTypes()
{
    fileTypes() = {
        {QStringLiteral("text"), QStringLiteral("????"), QStringLiteral("TEXT"),
         QStringLiteral(".txt")},
        {QStringLiteral("text clipping"), QStringLiteral("drag"), QStringLiteral("clpt"), {}},
        {QStringLiteral("MyPrefs"), QStringLiteral("ttxt"), QStringLiteral("TEXT"), {}},
        {QStringLiteral("LumvanePreferences"), QStringLiteral("ttxt"), QStringLiteral("TEXT"), {}},
    };
}

const QList<FileType> &DeclaredFileTypes() { return fileTypes(); }
