/*
 * Defines the commands' shared globals with their start values, and reset puts each one back to
 * exactly these values.
 */
#include "common/module1.h"

namespace Module1 {

QString FrontMostApp;
QString SaveOldText;
bool ViewPageSetUp = false;
bool ViewPrinterDialog = false;
bool DockPageSetUpPref = false;
bool DockPrintDialogPref = false;
bool NotifyAfterPrinting = true;
std::optional<PrintedDocument> LastPrinted;
bool PageHeader = false;
std::optional<quint64> SentinelOnClipboard;

void reset()
{
    FrontMostApp.clear();
    SaveOldText.clear();
    ViewPageSetUp = ViewPrinterDialog = DockPageSetUpPref = DockPrintDialogPref = false;
    // The only flag whose start value is on.
    NotifyAfterPrinting = true;
    LastPrinted.reset();
    PageHeader = false;
    SentinelOnClipboard.reset();
}

bool TextEquals(const QString &a, const QString &b)
{
    // For example, TextEquals("abc", "ABC") is true.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace Module1
