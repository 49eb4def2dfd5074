// The command line: what each launch asks for, its answers without a display (help,
// version, usage errors as one line), and the running Tapsel carrying out the commands as the
// hot key and the tray menu do.
#include "common/module1.h"
#include "platform/timer.h"
#include "prefs/preferenceswindow.h"
#include "shell/commandevents.h"
#include "shell/commandline.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "triggers/hotkeywindow.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>

using commandline::Request;

namespace {

// commandline::Read takes the whole argument list including the program path, so read() puts a
// path in front of the test's arguments.
Request read(const QStringList &args)
{
    return commandline::Read(QStringList{QStringLiteral("/usr/bin/tapsel")} + args);
}

} // namespace

TEST(CommandLine, EachCommandBecomesItsEventAndAPlainLaunchNone)
{
    // event is the four-letter code a command becomes, empty when the launch asks for no command.
    // autostart records what the launch asks for that setting.
    struct Case {
        const char *name;
        QStringList args;
        const char *event;
        Request::Autostart autostart;
    };
    const Case cases[] = {
        {"plain", {}, "", Request::Autostart::Unchanged},
        {"print", {"--print"}, "prnt", Request::Autostart::Unchanged},
        {"page setup", {"--print-page-setup"}, "prps", Request::Autostart::Unchanged},
        {"print dialog", {"--print-dialog"}, "prpd", Request::Autostart::Unchanged},
        {"preferences", {"--preferences"}, "pref", Request::Autostart::Unchanged},
        {"quit", {"--quit"}, "quit", Request::Autostart::Unchanged},
        {"preview", {"--preview"}, "prev", Request::Autostart::Unchanged},
        {"print again", {"--print-again"}, "pagn", Request::Autostart::Unchanged},
        {"notify on", {"--notify", "on"}, "nton", Request::Autostart::Unchanged},
        {"notify=OFF", {"--notify=OFF"}, "ntof", Request::Autostart::Unchanged},
        {"print with the stamp", {"--print-stamp"}, "prst", Request::Autostart::Unchanged},
        {"print with a note", {"--print-note"}, "prno", Request::Autostart::Unchanged},
        {"single dash", {"-print"}, "prnt", Request::Autostart::Unchanged},
        {"autostart on", {"--autostart", "on"}, "", Request::Autostart::On},
        {"autostart=off", {"--autostart=off"}, "", Request::Autostart::Off},
        {"autostart OFF", {"--autostart", "OFF"}, "", Request::Autostart::Off},
        // What a session manager or a desktop passes on to Qt reaches Qt.
        {"session restart", {"-session", "10abc"}, "", Request::Autostart::Unchanged},
        {"platform and print",
         {"-platform", "xcb", "--print"},
         "prnt",
         Request::Autostart::Unchanged},
        {"display and quit", {"-display", ":3", "--quit"}, "quit", Request::Autostart::Unchanged},
    };
    // Each case must parse without being answered on the spot. If it is answered, the error text
    // is printed to show why. The cases show that option values are case-insensitive ("OFF",
    // "--notify=OFF"), a single dash works like two, and Qt's own options such as -session,
    // -platform and -display pass through without blocking a command after them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Request r = read(c.args);
        EXPECT_FALSE(r.answered) << r.error.toStdString();
        EXPECT_EQ(r.event, QString::fromLatin1(c.event));
        EXPECT_EQ(r.autostart, c.autostart);
    }
}

TEST(CommandLine, PrinterAndPageHeaderAreSettingsOfTheirOwn)
{
    using Header = Request::PageHeader;
    struct Case {
        const char *name;
        QStringList args;
        bool setPrinter;
        QString printer;
        Header header;
    };
    // "default" gives setPrinter true with an empty printer name. This asks to go back to the
    // default printer, unlike the header cases, where setPrinter stays false and the printer is
    // not touched.
    const Case cases[] = {
        {"a queue", {"--printer", "office-laser"}, true, "office-laser", Header::Unchanged},
        {"an instance", {"--printer=lab/duplex"}, true, "lab/duplex", Header::Unchanged},
        {"back to the default", {"--printer", "default"}, true, "", Header::Unchanged},
        {"header on", {"--page-header", "on"}, false, "", Header::On},
        {"header OFF", {"--page-header=OFF"}, false, "", Header::Off},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Request r = read(c.args);
        EXPECT_FALSE(r.answered) << r.error.toStdString();
        // Printer and page-header settings are carried in their own fields and produce no event.
        EXPECT_TRUE(r.event.isEmpty());
        EXPECT_EQ(r.setPrinter, c.setPrinter);
        EXPECT_EQ(r.printer, c.printer);
        EXPECT_EQ(r.pageHeader, c.header);
    }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput)
{
    // -h and --help give the same text. It must list every command, the value forms of the
    // settings and the hot key, and must leave out Qt's own options.
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"-h"}}) {
        const Request r = read(args);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.error.isEmpty());
        for (const char *option :
             {"--print", "--print-page-setup", "--print-dialog", "--print-stamp", "--print-note",
              "--preferences", "--quit", "--autostart <on|off>", "--printer <NAME|default>",
              "--page-header <on|off>", "--preview", "--print-again", "--notify <on|off>",
              "--version", "Ctrl+Alt+P"})
            EXPECT_TRUE(r.output.contains(QLatin1String(option))) << option;
        // Qt's own options stay out of sight.
        EXPECT_FALSE(r.output.contains(QLatin1String("-platform")));
    }
    // --help-all keeps its word: the same help, then Qt's options.
    const Request all = read({"--help-all"});
    EXPECT_TRUE(all.answered);
    // --help-all must start with the whole --help text and then add Qt's options, such as
    // -platform.
    EXPECT_TRUE(all.output.startsWith(read({"--help"}).output));
    EXPECT_TRUE(all.output.contains(QLatin1String("-platform <value>")));
    for (const QStringList &args : {QStringList{"--version"}, QStringList{"-v"}}) {
        const Request r = read(args);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.status, 0);
        // The version answer is exactly one line: "Tapsel" followed by a dotted number of at least
        // two parts, ending in a newline.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tapsel \\d+\\.\\d+(\\.\\d+)*\\n$"))
                        .match(r.output)
                        .hasMatch())
            << r.output.toStdString();
    }
}

TEST(CommandLine, WhatItCannotTakeIsOneLineAndTheUsageStatus)
{
    struct Case {
        const char *name;
        QStringList args;
        const char *mentions;
    };
    // Every rejected launch exits with kUsageStatus, writes nothing to standard output, and gives
    // a one-line error starting "tapsel: " that names the offending part. Two commands are named
    // together, as in "--print, --quit". A setting combined with a command, such as "--printer lab
    // --print", is refused like two commands.
    const Case cases[] = {
        {"unknown option", {"--frobnicate"}, "frobnicate"},
        {"stray word", {"print"}, "\"print\""},
        {"two commands", {"--print", "--quit"}, "--print, --quit"},
        {"command and autostart", {"--autostart", "on", "--preferences"}, "--autostart"},
        {"autostart without value", {"--autostart"}, "autostart"},
        {"autostart with another value", {"--autostart", "maybe"}, "\"maybe\""},
        {"notify with another value", {"--notify", "loud"}, "\"loud\""},
        {"notify and a print", {"--notify", "off", "--print"}, "--notify"},
        {"an empty printer", {"--printer="}, "--printer"},
        {"printer and a print", {"--printer", "lab", "--print"}, "--print, --printer"},
        {"page header with another value", {"--page-header", "maybe"}, "\"maybe\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Request r = read(c.args);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.status, commandline::kUsageStatus);
        EXPECT_TRUE(r.output.isEmpty());
        EXPECT_FALSE(r.error.contains(QChar('\n')));
        EXPECT_TRUE(r.error.startsWith(QLatin1String("tapsel: "))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.mentions))) << r.error.toStdString();
        EXPECT_TRUE(r.event.isEmpty());
    }
}

// The running Tapsel, taking the command line's events from another process.
class CommandEvents : public PlatformTest {
protected:
    // The Tapsel and HotKeyWindow singletons are created before any event is performed. The fake
    // desktop puts an application with a selection in front, and the clipboard holds the user's
    // own text, so the tests can check what was printed and that the clipboard is restored.
    void SetUp() override
    {
        PlatformTest::SetUp();
        Tapsel::instance();
        HotKeyWindow::instance();
        fx().desktop.apps[QStringLiteral("Mousepad")].selection = QStringLiteral("Selected words");
        fx().desktop.front = QStringLiteral("Mousepad");
        fx().clipboard.setPlain(QStringLiteral("the user's own clipboard"));
    }
    // Which "No Stamp" print started: "quick", "dialogs" or "none".
    static QString started()
    {
        // Tells which print began from the timers' modes. The quick timer is checked first, and
        // "none" means neither is running.
        Tapsel &p = Tapsel::instance();
        if (p.PrintNoStampTimer1->Mode() != 0)
            return QStringLiteral("quick");
        return p.PrintMultipleCopiesNoStampTimer1->Mode() != 0 ? QStringLiteral("dialogs")
                                                               : QStringLiteral("none");
    }
    // Ends the print a row started, as a quit would: timers off, the user's clipboard back.
    static void stopPrints() { Tapsel::instance().AbandonPrint(); }
};

TEST_F(CommandEvents, EachEventDoesWhatItsTrayOrHotKeyTwinDoes)
{
    struct Case {
        const char *event;
        bool viewPageSetUp;
        bool known;
        const char *started;
        bool dockPageSetUp, dockPrintDialog, preferences;
    };
    // "prnt" follows ViewPageSetUp: false gives the quick print, true the one with dialogs. "prps"
    // and "prpd" start the dialog print and set the matching dock preference. An unknown code is
    // not refused, but Perform returns false and starts nothing.
    const Case cases[] = {
        // --print follows the preferences, as Ctrl+Alt+P does.
        {"prnt", false, true, "quick", false, false, false},
        {"prnt", true, true, "dialogs", false, false, false},
        {"prps", false, true, "dialogs", true, false, false},
        {"prpd", false, true, "dialogs", false, true, false},
        {"pref", false, true, "none", false, false, true},
        {"zzzz", false, false, "none", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << c.viewPageSetUp);
        // Module1's preferences are reset for each case, so a flag set by an earlier case cannot
        // leak into this one.
        Module1::reset();
        Module1::ViewPageSetUp = c.viewPageSetUp;
        EXPECT_TRUE(commandline::Refusal(QString::fromLatin1(c.event)).isEmpty());
        EXPECT_EQ(commandline::Perform(QString::fromLatin1(c.event)), c.known);
        EXPECT_EQ(started(), c.started);
        EXPECT_EQ(Module1::DockPageSetUpPref, c.dockPageSetUp);
        EXPECT_EQ(Module1::DockPrintDialogPref, c.dockPrintDialog);
        EXPECT_EQ(PreferencesWindow::exists() && PreferencesWindow::instance().isVisible(),
                  c.preferences);
        // The started print is abandoned and any preferences window closed, so the next case
        // begins with nothing running.
        stopPrints();
        if (PreferencesWindow::exists())
            PreferencesWindow::instance().close();
    }
}

TEST_F(CommandEvents, PrintsAreRefusedWhileOneIsUnderWayAndTheHeldClipboardSurvives)
{
    // The print is started, then its first timer is fired by hand; the selection is copied but the
    // print is not yet done.
    ASSERT_TRUE(commandline::Perform(QStringLiteral("prnt")));
    Tapsel::instance().PrintNoStampTimer1->fire(); // the copy is made; the print waits
    for (const char *event : {"prnt", "prps", "prpd"}) {
        SCOPED_TRACE(event);
        EXPECT_FALSE(commandline::Refusal(QString::fromLatin1(event)).isEmpty());
    }
    // The other commands are taken all the same.
    EXPECT_TRUE(commandline::Refusal(QStringLiteral("pref")).isEmpty());
    EXPECT_TRUE(commandline::Refusal(QStringLiteral("quit")).isEmpty());
    // Only the three refused print requests are logged; "pref" and "quit" are accepted and add no
    // line.
    EXPECT_EQ(fx().log.lines.count(QStringLiteral("Print in progress: request ignored")), 3);
    // One that came all the same (sent before the print began) starts nothing.
    EXPECT_TRUE(commandline::Perform(QStringLiteral("prps")));
    // A "prps" that gets past Refusal is still known to Perform, but it does not set the
    // page-setup preference while a print is under way.
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    // Firing the second timer finishes the one print. It prints the selection and puts the user's
    // clipboard text back.
    Tapsel::instance().PrintNoStampTimer2->fire();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.printedText().trimmed(), "Selected words");
    EXPECT_EQ(fx().clipboard.text(), "the user's own clipboard");
}

TEST_F(CommandEvents, PrintsAreRefusedWhileAPrintsDialogIsOpenThoughNotOnTheModalStack)
{
    // As Qt's print dialogs run: shown first, then exec(), which leaves them off the stack.
    QDialog dialog;
    dialog.show();
    // A dialog that is shown but not modal leaves activeModalWidget null, yet print requests must
    // still be refused while it is open.
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(commandline::Refusal(QStringLiteral("prnt")).isEmpty());
    fx().hotKeys.release();
    EXPECT_EQ(started(), "none");
    // Two log lines: one from the Refusal call and one from the hot-key release, which is refused
    // the same way.
    EXPECT_EQ(fx().log.lines.count(QStringLiteral("Print in progress: request ignored")), 2);
    dialog.hide();
    // Once the dialog is hidden, both the command and the hot key are accepted again, and the hot
    // key starts the quick print.
    EXPECT_TRUE(commandline::Refusal(QStringLiteral("prnt")).isEmpty());
    fx().hotKeys.release();
    EXPECT_EQ(started(), "quick");
    stopPrints();
}
