// The two one-line preference files beside the application and the flags they set.
#pragma once

#include <QString>

namespace Prefs {

inline const QString kPageSetUpFile = QStringLiteral(":Tapsel Resources:PageSetUp Preference");
inline const QString kPrinterDialogFile =
    QStringLiteral(":Tapsel Resources:PrinterDialog Preference");
inline const QString kPageSetUpTrue = QStringLiteral("PageSetUpTrue");
inline const QString kPageSetUpFalse = QStringLiteral("PageSetUpFalse");
inline const QString kPrintDialogTrue = QStringLiteral("PrintDialogTrue");
inline const QString kPrintDialogFalse = QStringLiteral("PrintDialogFalse");

// The printer chosen for Tapsel, and the page header. "System Default" has a space, so no
// queue is called that.
inline const QString kPrinterFile = QStringLiteral(":Tapsel Resources:Printer Preference");
inline const QString kSystemDefaultPrinter = QStringLiteral("System Default");
inline const QString kPageHeaderFile = QStringLiteral(":Tapsel Resources:PageHeader Preference");
inline const QString kPageHeaderTrue = QStringLiteral("PageHeaderTrue");
inline const QString kPageHeaderFalse = QStringLiteral("PageHeaderFalse");
// What the user last chose in the Print and Page Setup dialogs, on one line.
inline const QString kDialogChoicesFile =
    QStringLiteral(":Tapsel Resources:DialogChoices Preference");

// Longest first line worth reading; a keyword is far shorter.
inline constexpr qint64 kMaxLineBytes = 4096;

// Replaces the file with the keyword and one line end, atomically: a failed write keeps
// the old file and leaves one line in the diagnostic log. True when the file was written.
bool WritePreferenceFile(const QString &colonPath, const QString &keyword);

// The queue the printer file names; empty for the system's default: no file, "System
// Default", or a line that cannot name a queue (one line in the diagnostic log then).
QString ChosenPrinter();
// Keeps the choice (empty: the system's default) in its file and prints there from now on.
bool ChoosePrinter(const QString &queue);
// Keeps the page header's preference in its file and prints with it from now on.
bool SetPageHeader(bool on);
// The printer, the page header and the dialogs' choices from their files; from now on the
// choices the user makes in the dialogs, and a printer chosen there, are kept in theirs.
void LoadPrintOptions();

} // namespace Prefs

// True when the file's first line, without its line end, is the keyword (letter case aside).
// Anything else is not true: missing, empty, unreadable, not a plain file, other text.
bool PreferenceFileIsTrue(const QString &colonPath, const QString &trueKeyword);

// Start-up: the View flags (and the Preferences window's boxes, when a file is true) from
// the files; the Dock's one-shot choices cleared.
void LoadPreferences();

// Both files from the Preferences window's boxes.
void SavePreferences();
