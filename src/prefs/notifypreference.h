// "Notify After Printing": on unless the user turned it off, kept in a preference file of
// its own beside the others, and the tray's checkable item for it.
#pragma once

#include <QString>

class QAction;
class QObject;

namespace Prefs {

inline const QString kNotifyFile = QStringLiteral(":Tapsel Resources:Notify Preference");
inline const QString kNotifyTrue = QStringLiteral("NotifyTrue");
inline const QString kNotifyFalse = QStringLiteral("NotifyFalse");

// The flag from the file: off only when the file says so.
void LoadNotifyPreference();
// Sets the flag, the tray's item and the file.
void SetNotifyAfterPrinting(bool on);
// The tray's "Notify After Printing", checked as the flag is; one for the run.
QAction *NotifyAfterPrintingAction(QObject *parent);

} // namespace Prefs
