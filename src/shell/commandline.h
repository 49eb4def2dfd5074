// Tapsel's command line, read before there is an application object or a display: --help and
// --version answer anywhere, the commands go to the running Tapsel as application events.
#pragma once

#include <QString>
#include <QStringList>

namespace commandline {

// The application events the commands send ("aevt" class).
inline const char *const kPrintEvent = "prnt";
inline const char *const kPrintPageSetupEvent = "prps";
inline const char *const kPrintDialogEvent = "prpd";
inline const char *const kPreferencesEvent = "pref";
inline const char *const kQuitEvent = "quit";
inline const char *const kPreviewEvent = "prev";
inline const char *const kPrintAgainEvent = "pagn";
inline const char *const kNotifyOnEvent = "nton";
inline const char *const kNotifyOffEvent = "ntof";
inline const char *const kPrintStampEvent = "prst";
inline const char *const kPrintNoteEvent = "prno";
// The printer or page-header preference changed on file: read them again.
inline const char *const kPrintOptionsEvent = "popt";

// Exit statuses: a command line Tapsel does not understand, and a command that failed.
inline constexpr int kUsageStatus = 2;
inline constexpr int kFailureStatus = 1;

struct Request {
    // Answered without Tapsel: print `output` on standard output and `error` (one line) on
    // standard error, and end with `status`.
    bool answered = false;
    int status = 0;
    QString output;
    QString error;
    // The application event for the running Tapsel, or for this process once it is Tapsel;
    // empty for a plain launch.
    QString event;
    // --autostart on|off.
    enum class Autostart { Unchanged, On, Off };
    Autostart autostart = Autostart::Unchanged;
    // --printer NAME|default: the queue's name, or empty for the system's default.
    bool setPrinter = false;
    QString printer;
    // --page-header on|off.
    enum class PageHeader { Unchanged, On, Off };
    PageHeader pageHeader = PageHeader::Unchanged;
};

// Reads a command line (the program's name first). The Qt options a desktop may pass on
// (-platform, -display, -session, ...) are let through for the application object.
Request Read(const QStringList &arguments);

// The one line a failed command ends with.
QString FailureLine(const QString &why);

} // namespace commandline
