/*
 * Builds the single menu bar: a File menu with Preferences and Quit, and an Edit menu with Undo,
 * Cut, Copy, Paste, Clear and About. The editing items are wired here to the focused text field;
 * About, Preferences and Quit are only created, and App::BindMenuHandlers connects them.
 * applicationMenuItems returns those three, in the order About, Preferences, Quit.
 */
#include "shell/menu.h"

#include "common/singleinstance.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
using OneMenu = SingleInstance<Menu, OnClose::Hide>;

// The role lets Qt move an item into the application menu on platforms whose menu bar has one;
// NoRole keeps it in place.
QAction *addItem(QMenu *menu, const char *name, const QString &text, const QString &shortcut,
                 QAction::MenuRole role)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    a->setMenuRole(role);
    return a;
}

// The standard editing commands act on the focused text field, if any: its own slots
// ("undo", "cut", "copy", "paste"); Clear deletes the selection.
void editFocused(const char *slot)
{
    // With no focus this is null, and each qobject_cast of null fails, so nothing happens.
    QWidget *w = QApplication::focusWidget();
    if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QTextEdit *>(w) &&
        !qobject_cast<QPlainTextEdit *>(w))
        return;
    if (slot) {
        // The slot is called by name; a name the widget lacks makes invokeMethod return false
        // without calling anything.
        QMetaObject::invokeMethod(w, slot);
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // QLineEdit::del removes the character after the cursor when nothing is selected; the text
        // edits below remove only a selection.
        line->del();
    } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
        rich->textCursor().removeSelectedText();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->textCursor().removeSelectedText();
    }
}

} // namespace

Menu &Menu::instance() { return OneMenu::instance(); }

void Menu::destroy() { OneMenu::destroy(); }

Menu::Menu() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("Menu"));
    UntitledMenu2 = addMenu(QStringLiteral("File"));
    UntitledMenu2->setObjectName(QStringLiteral("UntitledMenu2"));
    FilePreferences = addItem(UntitledMenu2, "FilePreferences", QStringLiteral("Preferences"), {},
                              QAction::PreferencesRole);
    // Quit is the application object's to carry out (it closes every window first).
    FileQuit = addItem(UntitledMenu2, "FileQuit", QStringLiteral("Quit"), QStringLiteral("Ctrl+Q"),
                       QAction::QuitRole);

    UntitledMenu0 = addMenu(QStringLiteral("Edit"));
    UntitledMenu0->setObjectName(QStringLiteral("UntitledMenu0"));
    EditUndo = addItem(UntitledMenu0, "EditUndo", QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"),
                       QAction::NoRole);
    // The separator is an action too, named and kept at NoRole so it stays between Undo and Cut.
    UntitledMenu1 = UntitledMenu0->addSeparator();
    UntitledMenu1->setObjectName(QStringLiteral("UntitledMenu1"));
    UntitledMenu1->setMenuRole(QAction::NoRole);
    EditCut = addItem(UntitledMenu0, "EditCut", QStringLiteral("Cut"), QStringLiteral("Ctrl+X"),
                      QAction::NoRole);
    EditCopy = addItem(UntitledMenu0, "EditCopy", QStringLiteral("Copy"), QStringLiteral("Ctrl+C"),
                       QAction::NoRole);
    EditPaste = addItem(UntitledMenu0, "EditPaste", QStringLiteral("Paste"),
                        QStringLiteral("Ctrl+V"), QAction::NoRole);
    EditClear = addItem(UntitledMenu0, "EditClear", QStringLiteral("Clear"), {}, QAction::NoRole);
    // A null slot marks Clear, which editFocused handles by deleting instead of invoking a slot.
    const std::pair<QAction *, const char *> edits[] = {{EditUndo, "undo"},
                                                        {EditCut, "cut"},
                                                        {EditCopy, "copy"},
                                                        {EditPaste, "paste"},
                                                        {EditClear, nullptr}};
    for (const auto &edit : edits) {
        const char *slot = edit.second;
        // The slot pointer is captured by value; it points to a string literal, which lives as
        // long as the program.
        connect(edit.first, &QAction::triggered, this, [slot] { editFocused(slot); });
    }
    // Added to the Edit menu; with AboutRole Qt can move it to the application menu where one
    // exists.
    AboutTapsel = addItem(UntitledMenu0, "AboutTapsel", QStringLiteral("About Tapsel..."), {},
                          QAction::AboutRole);
}

QList<QAction *> Menu::applicationMenuItems() const
{
    return {AboutTapsel, FilePreferences, FileQuit};
}
