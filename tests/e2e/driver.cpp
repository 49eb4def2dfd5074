// The end-to-end driver: the real services, the hidden palette, and the palette buttons
// named on the command line pushed in order, as the triggers push them. Exits 0 once the
// commands are done (no timer armed, no Tapsel window shown), 2 on a time-out.
// With --stay it prints "idle" then and keeps running (holding what it put on the
// clipboard) until it is terminated.
// With --show-preferences the Preferences window is shown first, as its menu item shows it.
// With --set NAME=VALUE, a spin box called NAME in a dialog that comes up takes VALUE, and a
// button called NAME is clicked, once per dialog: the user's hands in Qt's own dialogs, whose
// controls have no keys of their own. The script still accepts the dialog.
//   tapsel_driver [--load-preferences] [--show-preferences] [--stay] [--timeout SECONDS]
//                 [--set NAME=VALUE]... BUTTON...
#include "common/module1.h"
#include "linux/desktop/linuxplatform.h"
#include "shell/tapsel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>

#if __has_include("prefs/preferencefiles.h")
#include "prefs/preferencefiles.h"
#include "prefs/preferenceswindow.h"
#define TAPSEL_DRIVER_HAS_PREFERENCES 1
#endif

namespace {

bool busy(Tapsel &palette)
{
    for (platform::Timer *t : palette.findChildren<platform::Timer *>())
        if (t->Mode() != 0)
            return true;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// Sets what --set names in the dialogs now shown; each control once.
void setInDialogs(const QList<QPair<QString, QString>> &settings, QList<QPointer<QObject>> &done)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<QDialog *>(w))
            continue;
        for (const auto &[name, value] : settings) {
            for (QObject *control : w->findChildren<QObject *>(name)) {
                if (done.contains(control))
                    continue;
                if (auto *spin = qobject_cast<QSpinBox *>(control)) {
                    spin->setValue(value.toInt());
                } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
                    if (!button->isVisible())
                        continue; // on a page of the dialog not built yet
                    button->click();
                } else {
                    continue;
                }
                done.append(control);
                std::printf("set %s=%s\n", qPrintable(name), qPrintable(value));
                std::fflush(stdout);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tapsel"));
    app.setQuitOnLastWindowClosed(false);
    platform::desktop::bindRealServices();

    QStringList buttons;
    bool loadPreferences = false;
    bool showPreferences = false;
    bool stay = false;
    int timeoutSeconds = 120;
    QList<QPair<QString, QString>> settings;
    QList<QPointer<QObject>> done;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--load-preferences"))
            loadPreferences = true;
        else if (args[i] == QLatin1String("--show-preferences"))
            showPreferences = true;
        else if (args[i] == QLatin1String("--stay"))
            stay = true;
        else if (args[i] == QLatin1String("--timeout") && i + 1 < args.size())
            timeoutSeconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--set") && i + 1 < args.size()) {
            const QString setting = args[++i];
            settings.append({setting.section(QChar('='), 0, 0), setting.section(QChar('='), 1)});
        } else
            buttons.append(args[i]);
    }

    Tapsel &palette = Tapsel::instance();
    palette.hide();
    if (loadPreferences) {
#ifdef TAPSEL_DRIVER_HAS_PREFERENCES
        LoadPreferences();
#else
        std::fprintf(stderr, "tapsel_driver: preferences are not built in\n");
        return 3;
#endif
    }
    if (showPreferences) {
#ifdef TAPSEL_DRIVER_HAS_PREFERENCES
        PreferencesWindow::showWindow();
#else
        std::fprintf(stderr, "tapsel_driver: preferences are not built in\n");
        return 3;
#endif
    }
    for (const QString &name : buttons) {
        auto *button = palette.findChild<QPushButton *>(name);
        if (!button) {
            std::fprintf(stderr, "tapsel_driver: no button %s\n", qPrintable(name));
            return 3;
        }
        button->click();
    }

    int idleChecks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        setInDialogs(settings, done);
        idleChecks = busy(palette) ? 0 : idleChecks + 1;
        if (idleChecks < 3)
            return;
        if (!stay) {
            app.exit(0);
            return;
        }
        if (idleChecks == 3) {
            std::printf("idle FrontMostApp=%s\n", qPrintable(Module1::FrontMostApp));
            std::fflush(stdout);
        }
    });
    poll.start(200);
    QTimer::singleShot(timeoutSeconds * 1000, [&] {
        if (stay && idleChecks >= 3)
            return;
        std::fprintf(stderr, "tapsel_driver: timed out\n");
        app.exit(2);
    });
    const int status = app.exec();
    std::printf("FrontMostApp=%s\n", qPrintable(Module1::FrontMostApp));
    return status;
}
