// The globals the commands share for the whole run.
#pragma once

#include <QString>

#include <optional>

namespace Module1 {

extern QString FrontMostApp;
extern QString SaveOldText;
extern bool ViewPageSetUp;
extern bool ViewPrinterDialog;
extern bool DockPageSetUpPref;
extern bool DockPrintDialogPref;
// The clipboard's change count right after Tapsel itself put the sentinel there: a "1" the
// user copied is the user's clipboard like any other.
extern std::optional<quint64> SentinelOnClipboard;

// Back to the values of a fresh start.
void reset();

// Text equality in Tapsel ignores letter case.
bool TextEquals(const QString &a, const QString &b);

} // namespace Module1
