/*
 * Builds the tray's Options menu and refreshes its two changing parts each time they open. The
 * Printer submenu is rebuilt from the print service's current list. Page Header's check is taken
 * from Module1::PageHeader. Choosing an item writes its preference through Prefs, which also
 * updates the flag or chosen printer.
 */
#include "prefs/optionsmenu.h"

#include "common/module1.h"
#include "platform/services.h"
#include "prefs/preferencefiles.h"

#include <QActionGroup>

#include <algorithm>

QString PrinterItemText(const QString &description, const QString &queue, bool isDefault,
                        bool sharedDescription)
{
    // For example, "Lab & Office" shared with another printer, on queue "lab2" and the default,
    // becomes "Lab && Office (lab2) (default)".
    QString text = description;
    if (sharedDescription)
        text += QStringLiteral(" (%1)").arg(queue);
    if (isDefault)
        text += QStringLiteral(" (default)");
    return text.replace(QChar('&'), QLatin1String("&&")); // text, not a keyboard mnemonic
}

OptionsMenu::OptionsMenu(const QList<QAction *> &others, QWidget *parent)
    : QMenu(QStringLiteral("Options"), parent)
{
    setObjectName(QStringLiteral("OptionsMenu"));
    PrinterMenu = addMenu(QStringLiteral("Printer"));
    PrinterMenu->setObjectName(QStringLiteral("PrinterMenu"));
    connect(PrinterMenu, &QMenu::aboutToShow, this, &OptionsMenu::RebuildPrinterMenu);
    for (QAction *a : others)
        addAction(a);
    PageHeaderItem = addAction(QStringLiteral("Page Header"));
    PageHeaderItem->setObjectName(QStringLiteral("PageHeader"));
    PageHeaderItem->setCheckable(true);
    connect(PageHeaderItem, &QAction::triggered, this, [](bool on) { Prefs::SetPageHeader(on); });
    connect(this, &QMenu::aboutToShow, this,
            [this] { PageHeaderItem->setChecked(Module1::PageHeader); });
}

void OptionsMenu::RebuildPrinterMenu()
{
    // This is rebuilt on every opening, so printers added or removed since the last one show up;
    // clear() deletes the items the menu made before.
    PrinterMenu->clear();
    // The group makes the items exclusive, so checking one unchecks the rest.
    auto *group = new QActionGroup(PrinterMenu);
    const QString chosen = platform::print().chosenPrinter();
    const auto add = [&](const QString &text, const QString &queue) {
        QAction *item = PrinterMenu->addAction(text);
        item->setCheckable(true);
        // Items match the chosen queue by name. System Default's queue is empty, so it is the
        // checked item when no printer is chosen.
        item->setChecked(queue == chosen);
        item->setData(queue);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [queue] { Prefs::ChoosePrinter(queue); });
    };
    add(Prefs::kSystemDefaultPrinter, QString());
    PrinterMenu->addSeparator();
    const QList<platform::PrinterEntry> printers = platform::print().printers();
    for (const platform::PrinterEntry &p : printers) {
        // A description is shared when two or more entries carry it; the queue name then tells
        // those items apart.
        const bool shared = std::count_if(printers.begin(), printers.end(), [&](const auto &o) {
                                return o.description == p.description;
                            }) > 1;
        add(PrinterItemText(p.description, p.name, p.isDefault, shared), p.name);
    }
    // A choice whose printer has gone stays the choice until the user makes another.
    if (!chosen.isEmpty() && std::none_of(printers.begin(), printers.end(),
                                          [&](const auto &p) { return p.name == chosen; }))
        add(QStringLiteral("%1 (not available)").arg(chosen), chosen);
}
