// The menu bar: File, Edit and the application-menu items. One instance, shared by the
// application object and the palette; on Linux its application-menu items show in the
// tray icon's menu.
#pragma once

#include "common/singleinstance.h"

#include <QMenuBar>

class QAction;
class QMenu;

class Menu : public QMenuBar {
    Q_OBJECT
public:
    static Menu &instance();
    static void destroy();
    // The items the platform shows in the application menu: about, preferences, quit.
    QList<QAction *> applicationMenuItems() const;

    QMenu *UntitledMenu2; // File
    QMenu *UntitledMenu0; // Edit
    QAction *FilePreferences;
    QAction *FileQuit;
    QAction *EditUndo;
    QAction *UntitledMenu1; // the separator under Undo
    QAction *EditCut;
    QAction *EditCopy;
    QAction *EditPaste;
    QAction *EditClear;
    QAction *AboutTapsel;

private:
    friend class SingleInstance<Menu, OnClose::Hide>;
    Menu();
};
