// Process start: the command line (answered without a display where it can be), the platform,
// the outside services, the file types, the application object with its menu bar and
// handlers, the event-log window, then the event loop.
#include "linux/desktop/appevents.h"
#include "linux/desktop/autostart.h"
#include "linux/desktop/clipboardkeeper.h"
#include "linux/desktop/linuxplatform.h"
#include "linux/desktop/qttranslations.h"
#include "linux/desktop/session.h"
#include "linux/desktop/syslogdiagnostics.h"
#include "linux/desktop/traydock.h"
#include "platform/applicationid.h"
#include "platform/services.h"
#include "prefs/notifypreference.h"
#include "prefs/optionsmenu.h"
#include "prefs/preferencefiles.h"
#include "shell/app.h"
#include "shell/commandevents.h"
#include "shell/commandline.h"
#include "shell/menu.h"
#include "shell/pictures.h"
#include "shell/tapsel.h"
#include "triggers/mainwindow.h"

#include <QApplication>
#include <QMenu>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

using platform::desktop::AppEvents;

namespace {

int finish(int status, const QString &out, const QString &error)
{
    if (!out.isEmpty())
        std::fputs(out.toLocal8Bit().constData(), stdout);
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return status;
}

// --printer and --page-header: the preference files written here, without a display; a
// running Tapsel reads them again.
int setPrintOption(const commandline::Request &request)
{
    static const auto print = platform::cups::makePrintService();
    static const auto log = platform::desktop::makeDiagnosticLog();
    static const auto files = platform::desktop::makeFiles();
    platform::Services services;
    services.print = print.get();
    services.log = log.get();
    services.files = files.get();
    platform::bind(services);
    bool written = false;
    if (request.setPrinter) {
        if (!request.printer.isEmpty()) {
            const QList<platform::PrinterEntry> printers = print->printers();
            if (std::none_of(printers.begin(), printers.end(),
                             [&](const auto &p) { return p.name == request.printer; }))
                return finish(
                    commandline::kFailureStatus, {},
                    commandline::FailureLine(
                        QStringLiteral("there is no printer \"%1\"").arg(request.printer)));
        }
        written = Prefs::ChoosePrinter(request.printer);
    } else {
        written = Prefs::SetPageHeader(request.pageHeader == commandline::Request::PageHeader::On);
    }
    if (!written)
        return finish(
            commandline::kFailureStatus, {},
            commandline::FailureLine(QStringLiteral("the preference could not be saved")));
    if (AppEvents::running()) {
        QString reason;
        AppEvents::handOver(QString::fromLatin1(commandline::kPrintOptionsEvent), &reason);
    }
    return 0;
}

// Answers the command line where no Tapsel is needed in this process: help, version,
// autostart, and a command the running Tapsel takes. Otherwise this process becomes Tapsel; `event`
// is then the command it carries out once it runs.
std::optional<int> answerCommandLine(int argc, char **argv, QString &event)
{
    QCoreApplication core(argc, argv);
    const commandline::Request request = commandline::Read(QCoreApplication::arguments());
    if (request.answered)
        return finish(request.status, request.output, request.error);
    if (request.autostart != commandline::Request::Autostart::Unchanged) {
        QString error;
        if (!platform::desktop::setAutostart(
                request.autostart == commandline::Request::Autostart::On, &error))
            return finish(commandline::kFailureStatus, {}, commandline::FailureLine(error));
        return 0;
    }
    if (request.setPrinter || request.pageHeader != commandline::Request::PageHeader::Unchanged)
        return setPrintOption(request);
    event = request.event;
    if (event.isEmpty())
        return std::nullopt;
    if (AppEvents::running()) {
        QString reason;
        switch (AppEvents::handOver(event, &reason)) {
        case AppEvents::HandOver::Taken:
            return 0;
        case AppEvents::HandOver::Refused:
            return finish(commandline::kFailureStatus, {}, commandline::FailureLine(reason));
        case AppEvents::HandOver::NoAnswer:
            return finish(
                commandline::kFailureStatus, {},
                commandline::FailureLine(QStringLiteral("Tapsel is running, but does not answer")));
        }
    }
    if (event == QLatin1String(commandline::kQuitEvent))
        return 0; // none to quit
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return finish(commandline::kFailureStatus, {},
                      commandline::FailureLine(QStringLiteral(
                          "Tapsel is not running, and there is no display to start it on")));
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tapsel"));
    QString event;
    if (argc > 1)
        if (const std::optional<int> status = answerCommandLine(argc, argv, event))
            return *status;

    // In a Wayland session Tapsel runs on Xwayland: only there do the key grab, XTest and the
    // X selections reach X11 programs.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const platform::desktop::Session session = platform::desktop::sessionFrom(env);
    QByteArrayList given;
    for (int i = 0; i < argc; ++i)
        given.append(QByteArray(argv[i]));
    QByteArrayList args = platform::desktop::applicationArguments(given, session, env);
    std::vector<char *> qtArgv;
    for (QByteArray &a : args)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(args.size());
    QApplication qapp(qtArgc, qtArgv.data());
    QApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // Tapsel runs with every window hidden; only Quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Tapsel per user and display: a second launch tells the first and leaves.
    AppEvents events;
    if (!events.claim()) {
        if (!events.problem().isEmpty()) {
            platform::desktop::platformWarning(events.problem());
            return 1;
        }
        QString reason;
        switch (AppEvents::handOver(event.isEmpty() ? QStringLiteral("rapp") : event, &reason)) {
        case AppEvents::HandOver::Taken:
            return 0;
        case AppEvents::HandOver::Refused:
            return finish(commandline::kFailureStatus, {}, commandline::FailureLine(reason));
        case AppEvents::HandOver::NoAnswer:
            platform::desktop::platformWarning(
                QStringLiteral("Tapsel is already running, but does not answer."));
            return commandline::kFailureStatus;
        }
    }

    platform::desktop::installQtTranslations();
    platform::desktop::bindRealServices();
    // What works in this session, and what the user can do for native Wayland programs.
    const QString sessionLine = platform::desktop::sessionLine(
        session, QGuiApplication::platformName() == QLatin1String("xcb"),
        platform::desktop::waylandAbilities());
    if (!sessionLine.isEmpty())
        platform::desktop::platformWarning(sessionLine);
    DeclareFileTypes();
    QApplication::setWindowIcon(Pictures::TapselNewIcon2Larger()); // also the tray's icon

    App app;
    app.menu = &Menu::instance();
    QList<QAction *> appItems = app.menu->applicationMenuItems();
    // "Options" after Preferences, before Quit.
    auto *startAtLogin = new platform::desktop::StartAtLoginAction(&app);
    const auto options = std::make_unique<OptionsMenu>(
        QList<QAction *>{startAtLogin, Prefs::NotifyAfterPrintingAction(&app)});
    QObject::connect(options.get(), &QMenu::aboutToShow, startAtLogin,
                     &platform::desktop::StartAtLoginAction::refresh);
    const qsizetype quit = appItems.indexOf(app.menu->FileQuit);
    appItems.insert(quit < 0 ? appItems.size() : quit, options->menuAction());
    platform::dock().setApplicationMenuItems(appItems);
    app.BindMenuHandlers();

    MainWindow::instance(); // the default window; it stays hidden

    AppEvents::Handlers handlers;
    handlers.quit = [&app] { app.Quit(); };
    handlers.displayLost = [&app] { app.DisplayLost(); };
    handlers.reopen = [] { platform::desktop::popUpDockMenuWithoutTray(); };
    handlers.quitting = [&app] { return app.quitting(); };
    handlers.refusal = commandline::Refusal;
    handlers.command = commandline::Perform;
    events.deliverTo(app, handlers);
    if (!event.isEmpty())
        events.deliverLater(event);
    int status = 0;
    try {
        status = QApplication::exec();
    } catch (const std::exception &e) {
        platform::desktop::platformWarning(
            QStringLiteral("Unhandled exception: %1").arg(QString::fromLocal8Bit(e.what())));
        status = 1;
    }
    // The clipboard Tapsel gave back stays the user's after Tapsel has gone.
    platform::desktop::keepClipboardAfterExit();

    // What the closed windows left for later goes now, while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Tapsel::destroy();
    Menu::destroy();
    return status;
}
