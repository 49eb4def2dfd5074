/*
 * Builds the Dock Menu Events window: a list that takes each event-log line at its top, and a Quit
 * button. Opening it creates and starts the Dock listener.
 */
#include "triggers/mainwindow.h"
#include "common/util.h"
#include "common/windowsetup.h"

#include "platform/points.h"
#include "triggers/dockevents.h"
#include "triggers/palettelink.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

using platform::classicFont;
using platform::pt;
using platform::ptRect;

MainWindow::MainWindow() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("MainWindow"));
    SetUpWindow(*this, QStringLiteral("Dock Menu Events"), 800, 347);

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setGeometry(ptRect(-1, 48, 802, 285));
    List->setFont(classicFont(QStringLiteral("System"), 12));
    PushButton1 = new QPushButton(QStringLiteral("Quit"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(ptRect(711, 16, 69, 20));
    PushButton1->setFont(classicFont(QStringLiteral("System"), 12));
    connect(PushButton1, &QPushButton::clicked, this, &MainWindow::PushButton1_Action);
    // Connected before Open, so lines logged while the listener starts reach the list.
    connect(&Util::eventLog(), &Util::EventLog::written, this, &MainWindow::insertLogRow);
    Open();
}

void MainWindow::Open()
{
    // Parented to this window, so Qt deletes the listener with it.
    aevents = new MyCarbonApplicationEventsMBS(this);
    aevents->setObjectName(QStringLiteral("aevents"));
    List->insertItem(0, QStringLiteral("Listening for events..."));
    aevents->Listen();
}

// Inserting at row 0 keeps the newest line first.
void MainWindow::insertLogRow(const QString &text) { List->insertItem(0, text); }

// Quits as the menu's Quit does.
void MainWindow::PushButton1_Action()
{
    // Nothing happens while the link holds no Quit action, before the palette is made or after it
    // is gone.
    if (QAction *quit = paletteLink().FileQuit)
        quit->trigger();
}
