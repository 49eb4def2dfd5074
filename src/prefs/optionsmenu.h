// The tray's "Options" submenu: the settings beyond the Preferences window. "Printer" lists
// the printers each time it opens, "Page Header" is checkable; items the caller hands in
// (such as "Start at Login") sit between them.
#pragma once

#include <QList>
#include <QMenu>

class OptionsMenu : public QMenu {
    Q_OBJECT
public:
    OptionsMenu(const QList<QAction *> &others, QWidget *parent = nullptr);

    QMenu *PrinterMenu;
    QAction *PageHeaderItem;

    // The "Printer" submenu afresh: "System Default", then each printer by its description,
    // the system's default marked; Tapsel's choice checked.
    void RebuildPrinterMenu();
};

// A printer's item text: its description, its queue's name beside it when another printer
// shares the description, and "(default)" for the system's default.
QString PrinterItemText(const QString &description, const QString &queue, bool isDefault,
                        bool sharedDescription);
