/*
 * Turns the program's arguments into one Request before any application object exists. Read
 * registers the commands from kCommands, the on|off and printer options, and Qt's own options
 * (hidden) with a QCommandLineParser. It answers help, version and usage errors itself (answered
 * set, with output or error and a status), and otherwise fills in the event and settings for the
 * running Tapsel. Every command and setting given is recorded, so more than one in a single line
 * is refused.
 */
#include "shell/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#ifndef TAPSEL_VERSION
// Used when the build defines no version; --version then prints "Tapsel 0".
#define TAPSEL_VERSION "0"
#endif

namespace commandline {

namespace {

struct Command {
    const char *name;
    const char *event;
    const char *help;
};
// Read builds its option list from this table in the same order, so index i here matches
// commands[i] there; name is the long option, help its text, event the id stored in Request.
const Command kCommands[] = {
    {"print", kPrintEvent,
     "Print the front program's selection, as Ctrl+Alt+P does. Bind this in the desktop's "
     "keyboard settings where Ctrl+Alt+P cannot be taken."},
    {"print-page-setup", kPrintPageSetupEvent,
     "Print the front program's selection through the Page Setup and Print dialogs."},
    {"print-dialog", kPrintDialogEvent,
     "Print the front program's selection through the Print dialog."},
    {"preview", kPreviewEvent,
     "Copy the front program's selection as --print does and show the pages in a preview "
     "window, from which they can be printed."},
    {"print-again", kPrintAgainEvent,
     "Print the last printed selection again, without copying anything."},
    {"preferences", kPreferencesEvent, "Open the Preferences window."},
    {"print-stamp", kPrintStampEvent,
     "Print the front program's selection followed by the date and time."},
    {"print-note", kPrintNoteEvent,
     "Open the note window: \"Add Note\" prints the front program's selection followed by "
     "the note, the date and the time."},
    {"quit", kQuitEvent, "Quit the running Tapsel."},
};

// Options QGuiApplication reads itself; they reach it untouched.
const char *const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "display",
                                       "session",
                                       "style",
                                       "stylesheet",
                                       "name",
                                       "title",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle"};
// These take no value; listed among the value options, one would swallow the argument after it.
const char *const kQtFlagOptions[] = {"reverse", "sync", "nograb", "dograb", "widgetcount"};

// What --help-all adds to --help: the options Qt takes from the command line.
QString qtOptionsHelp()
{
    // Only --help-all prints this, since the options themselves are registered hidden from help.
    QString text = QStringLiteral("\nQt options (see the Qt documentation):\n");
    for (const char *name : kQtValueOptions)
        text += QStringLiteral("  -%1 <value>\n").arg(QLatin1String(name));
    for (const char *name : kQtFlagOptions)
        text += QStringLiteral("  -%1\n").arg(QLatin1String(name));
    return text;
}

QString programName(const QStringList &arguments)
{
    // value(0, ...) covers an empty list; section keeps what follows the last slash, so
    // "/usr/bin/tapsel" gives "tapsel".
    const QString path = arguments.value(0, QStringLiteral("tapsel"));
    return path.section(QChar('/'), -1);
}

// For example "tapsel: unexpected argument "x" (see tapsel --help)", ending with status 2.
Request usageError(const QStringList &arguments, const QString &why)
{
    Request r;
    r.answered = true;
    r.status = kUsageStatus;
    r.error = QStringLiteral("%1: %2 (see %1 --help)").arg(programName(arguments), why);
    return r;
}

} // namespace

// Always "tapsel: ", whatever the program was called, unlike usageError.
QString FailureLine(const QString &why) { return QStringLiteral("tapsel: ") + why; }

Request Read(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Print what you selected: select text and press Ctrl+Alt+P.\n"
        "Without an option, starts Tapsel (when it runs already and no tray shows its\n"
        "icon: opens its menu at the pointer).\n"
        "The commands go to the running Tapsel; with none running, this process\n"
        "becomes Tapsel and then carries out the command."));
    // One dash reads as a long option, so "-print" means "--print" and "-platform xcb" matches the
    // hidden Qt option instead of bundled letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt registers --help-all along with --help here; it is looked up by name below.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QList<QCommandLineOption> commands;
    for (const Command &c : kCommands) {
        commands.append(
            QCommandLineOption(QString::fromLatin1(c.name), QString::fromLatin1(c.help)));
        parser.addOption(commands.last());
    }
    const QCommandLineOption autostart(
        QStringLiteral("autostart"),
        QStringLiteral("Start Tapsel at login (on) or no longer (off), for this user only."),
        QStringLiteral("on|off"));
    parser.addOption(autostart);
    const QCommandLineOption notify(
        QStringLiteral("notify"),
        QStringLiteral("Show a desktop notification after every print (on) or not (off)."),
        QStringLiteral("on|off"));
    parser.addOption(notify);
    const QCommandLineOption printer(
        QStringLiteral("printer"),
        QStringLiteral("Print on the CUPS queue NAME from now on, or again where lp would "
                       "(default). LPDEST and PRINTER, when set, still come first."),
        QStringLiteral("NAME|default"));
    parser.addOption(printer);
    const QCommandLineOption pageHeader(
        QStringLiteral("page-header"),
        QStringLiteral("Print a header with the program, the date and time and \"page N of "
                       "M\" above the text of every page (on), or none (off)."),
        QStringLiteral("on|off"));
    parser.addOption(pageHeader);
    for (const char *name : kQtValueOptions) {
        // Accepted only so that parse does not call them unknown; their values are not read here.
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    // parse, unlike process, neither prints nor exits, so the error goes back in the Request.
    if (!parser.parse(arguments))
        return usageError(arguments, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            arguments,
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    Request r;
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    // Help and version are answered before any other check, so "--help --print" just prints help;
    // help wins over version.
    if (parser.isSet(help) || helpAll || parser.isSet(version)) {
        r.answered = true;
        r.output = parser.isSet(help) || helpAll
                       ? parser.helpText()
                       : QStringLiteral("Tapsel %1\n").arg(TAPSEL_VERSION);
        if (helpAll)
            r.output += qtOptionsHelp();
        return r;
    }
    QStringList given;
    // With several commands set, event keeps the last in table order, but given lists them all and
    // the check at the end refuses them.
    for (int i = 0; i < commands.size(); ++i)
        if (parser.isSet(commands[i])) {
            given.append(QStringLiteral("--") + commands[i].names().first());
            r.event = QString::fromLatin1(kCommands[i].event);
        }
    // An option of on|off: true for on. Anything else is remembered as the usage error.
    QString wrongValue;
    // Case-insensitive ("ON" counts); a wrong value reads as off, and only the first wrong value
    // is kept.
    const auto onOff = [&](const QCommandLineOption &option) {
        const QString name = option.names().first();
        given.append(QStringLiteral("--") + name);
        const QString value = parser.value(option).toLower();
        if (value != QLatin1String("on") && value != QLatin1String("off") && wrongValue.isEmpty())
            wrongValue =
                QStringLiteral("--%1 takes on or off, not \"%2\"").arg(name, parser.value(option));
        return value == QLatin1String("on");
    };
    if (parser.isSet(autostart))
        r.autostart = onOff(autostart) ? Request::Autostart::On : Request::Autostart::Off;
    if (parser.isSet(pageHeader))
        r.pageHeader = onOff(pageHeader) ? Request::PageHeader::On : Request::PageHeader::Off;
    // Checked after both options are read, so with "--autostart yes --page-header no" the
    // autostart value is reported.
    if (!wrongValue.isEmpty())
        return usageError(arguments, wrongValue);
    if (parser.isSet(printer)) {
        given.append(QStringLiteral("--printer"));
        r.setPrinter = true;
        r.printer = parser.value(printer);
        // "--printer=" gives an empty name and is refused; "default" then becomes empty, and
        // setPrinter keeps that apart from leaving the printer unchanged.
        if (r.printer.isEmpty())
            return usageError(arguments, QStringLiteral("--printer takes a printer's name or "
                                                        "default"));
        if (r.printer == QLatin1String("default"))
            r.printer.clear();
    }
    if (parser.isSet(notify)) {
        given.append(QStringLiteral("--notify"));
        const QString value = parser.value(notify).toLower();
        // --notify is a command, so it overwrites any command event set above; given then holds
        // two entries and is refused below.
        if (value == QLatin1String("on"))
            r.event = QString::fromLatin1(kNotifyOnEvent);
        else if (value == QLatin1String("off"))
            r.event = QString::fromLatin1(kNotifyOffEvent);
        else
            return usageError(
                arguments,
                QStringLiteral("--notify takes on or off, not \"%1\"").arg(parser.value(notify)));
    }
    // Settings count as commands here, so "--print --autostart on" gives "one command at a time
    // (--print, --autostart)".
    if (given.size() > 1)
        return usageError(
            arguments,
            QStringLiteral("one command at a time (%1)").arg(given.join(QStringLiteral(", "))));
    // With nothing given, every field keeps its default and event is empty: a plain launch.
    return r;
}

} // namespace commandline
