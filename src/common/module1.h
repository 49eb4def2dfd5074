// The globals the commands share for the whole run.
#pragma once

#include <QString>
#include <memory>

class QTextDocument;

namespace Module1 {

extern QString FrontMostApp;
extern QString SaveOldText;
extern bool ViewPageSetUp;
extern bool ViewPrinterDialog;
extern bool DockPageSetUpPref;
extern bool DockPrintDialogPref;
// Preference: a desktop notification after every print; on unless the user turned it off.
extern bool NotifyAfterPrinting;
// The document last printed, with its styles, stamp and note, for "Print Again"; in memory
// only, none at start.
extern std::shared_ptr<const QTextDocument> LastPrinted;

// Back to the values of a fresh start.
void reset();

// Text equality in Tapsel ignores letter case.
bool TextEquals(const QString &a, const QString &b);

} // namespace Module1
