/*
 * Keeps the "Notify After Printing" setting in step in three places: Module1::NotifyAfterPrinting,
 * its preference file and one checkable action. Loading takes the setting from the file, and
 * setting it writes all three. Toggling the action calls the setter.
 */
#include "prefs/notifypreference.h"

#include "common/module1.h"
#include "prefs/preferencefiles.h"

#include <QAction>
#include <QPointer>

namespace {
// This is a guarded pointer, so it becomes null once the action's parent deletes the action. The
// checks below then skip it, and the next NotifyAfterPrintingAction call makes a new action.
QPointer<QAction> item;
}

void Prefs::LoadNotifyPreference()
{
    Module1::NotifyAfterPrinting = !PreferenceFileIsTrue(kNotifyFile, kNotifyFalse);
    if (item)
        item->setChecked(Module1::NotifyAfterPrinting);
}

void Prefs::SetNotifyAfterPrinting(bool on)
{
    Module1::NotifyAfterPrinting = on;
    if (item)
        item->setChecked(on);
    WritePreferenceFile(kNotifyFile, on ? kNotifyTrue : kNotifyFalse);
}

QAction *Prefs::NotifyAfterPrintingAction(QObject *parent)
{
    if (!item) {
        item = new QAction(QStringLiteral("Notify After Printing"), parent);
        item->setObjectName(QStringLiteral("NotifyAfterPrinting"));
        item->setCheckable(true);
        item->setChecked(Module1::NotifyAfterPrinting);
        QObject::connect(item, &QAction::triggered, item,
                         [](bool checked) { SetNotifyAfterPrinting(checked); });
    }
    return item;
}
