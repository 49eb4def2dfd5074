// The globals the commands share for the whole run.
#pragma once

#include "platform/blocklayout.h"

#include <QByteArray>
#include <QString>
#include <optional>

#include <optional>

namespace Module1 {

extern QString FrontMostApp;
extern QString SaveOldText;
extern bool ViewPageSetUp;
extern bool ViewPrinterDialog;
extern bool DockPageSetUpPref;
extern bool DockPrintDialogPref;
// Preference: a desktop notification after every print; on unless the user turned it off.
extern bool NotifyAfterPrinting;
// The document last printed, its text and "styl" record with any stamp or note and the layout
// of its paragraphs, for "Print Again"; in memory only, none at start. Text and record are
// shared, not copied.
struct PrintedDocument {
    QString text;
    QByteArray styl;
    platform::BlockLayout layout;
};
extern std::optional<PrintedDocument> LastPrinted;
// Preference: every page carries a header with the program, the moment and its number.
extern bool PageHeader;
// The clipboard's change count right after Tapsel itself put the sentinel there: a "1" the
// user copied is the user's clipboard like any other.
extern std::optional<quint64> SentinelOnClipboard;

// Back to the values of a fresh start.
void reset();

// Text equality in Tapsel ignores letter case.
bool TextEquals(const QString &a, const QString &b);

} // namespace Module1
