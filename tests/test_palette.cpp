// The palette window: its controls in order with their places, captions and help; hidden
// from the start and still live; the menu bar's items; the picture read once.
#include "platform/globalhotkey.h"
#include "platform/points.h"
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "shell/menu.h"
#include "shell/pictures.h"
#include "shell/tapsel.h"
#include "support/fixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using platform::pt;
using platform::ptRect;

namespace {

// Turns every CR into LF, because the table keeps help text with CR breaks while tooltips are
// compared after conversion; "a\r\rb" becomes "a\n\nb". The parameter is taken by value, so only
// the copy changes.
QString shown(QString text) { return text.replace(QChar('\r'), QChar('\n')); }

// One expected palette control; the row's position in kControls is the position its named child
// must hold among the palette's children.
struct ControlRow {
    const char *name;
    const char *kind; // QObject class the control is made of
    QRect place;      // points; empty for controls without a place
    const char *caption;
    // A null family means the font is not checked at all, and size is then ignored.
    const char *family;
    int size;
    // Compared with the widget's tooltip after shown(); an empty value means the control must have
    // no tooltip.
    QString help;
};

// Shared middle of two help texts, cut off mid-sentence after "URL to "; each row appends its own
// ending, "include it in the note." or "the note.".
const QString kWebNote = QStringLiteral("Notes support drag-and-drop of text selections & "
                                        "clipping files.\r\rWhen printing from a web page, you "
                                        "can copy & paste or drag & drop a web page's URL to ");

// Rows whose place is empty (the hot key and the five timers) must not be widgets; EditField1 and
// EditField2 start at x -100, left of the window.
const QList<ControlRow> kControls = {
    {"EditField1", "platform::StyledTextField", {-100, 4, 80, 22}, "", "System", 12, {}},
    {"EditField2", "platform::StyledTextField", {-100, 44, 80, 22}, "", "system", 10, {}},
    {"PrintOneLabel",
     "QLabel",
     {34, 59, 108, 18},
     "Print One Copy:",
     "Geneva",
     11,
     "The three buttons under \"Print One Copy\" quickly print your selected text and "
     "eliminate the need  to navigate Page Setup and Print dialog boxes.\r\rUse the buttons "
     "under \"Print Multiple Copies\" if you wish to access the Page Setup or Print dialog "
     "boxes.\r\r"},
    {"PrintMultipleCopiesLabel",
     "QLabel",
     {29, 135, 120, 18},
     "Print Multiple Copies:",
     "Geneva",
     11,
     "Use the buttons under \"Print Multiple Copies\" if you wish to access the Page Setup or "
     "Print dialog boxes.\r\rOtherwise, use the three buttons under \"Print One Copy\" to "
     "quickly print your selected text and eliminate the need  to navigate dialog boxes."},
    {"PMGraphic", "QLabel", {58, 4, 60, 49}, "", nullptr, 0, {}},
    {"Separator1", "QFrame", {1, 212, 174, 4}, "", nullptr, 0, {}},
    {"PMPrintOneCopy",
     "QPushButton",
     {79, 81, 94, 20},
     "W/Date Stamp",
     "Geneva",
     10,
     "Prints one copy of selection with a time-date stamp."},
    {"PrintOneCopyWNote",
     "QPushButton",
     {45, 109, 88, 20},
     "W/Date+Note",
     "Geneva",
     10,
     "Prints one copy of selection and allows you to add a note/comment.\r\r" + kWebNote +
         "include it in the note."},
    {"PMPrintOneCopyNoStamp",
     "QPushButton",
     {3, 81, 69, 20},
     "No Stamp",
     "Geneva",
     10,
     "Prints one copy of selection without a time-date stamp."},
    {"PMPrintMultpleCopiesNoStamp",
     "QPushButton",
     {3, 157, 69, 20},
     "No Stamp",
     "Geneva",
     10,
     "Prints your selection without a time-date stamp and brings up the Page Setup and Print "
     "dialog boxes."},
    {"PMPrintMultipleCopies",
     "QPushButton",
     {79, 157, 94, 20},
     "W/Date Stamp",
     "Geneva",
     10,
     "Prints your selection with a time-date stamp and brings up the Page Setup and Print "
     "dialog boxes."},
    {"PrintMultipleCopiesWNote",
     "QPushButton",
     {45, 185, 88, 20},
     "W/Date+Note",
     "Geneva",
     10,
     "Brings up Page Setup & Print dialog boxes & allows you to add a note/comment to "
     "selection.\r\r" +
         kWebNote + "the note."},
    {"PreferencesPushButton",
     "QPushButton",
     {45, 222, 88, 20},
     "Preferences",
     "Geneva",
     11,
     "Click once to access Lumvane's preference settings."},
    {"GlobalHotKey1", "platform::GlobalHotKey", {}, "", nullptr, 0, {}},
    {"PrintNoStampTimer1", "timers::PrintNoStampTimer1", {}, "", nullptr, 0, {}},
    {"PrintNoStampTimer2", "timers::PrintNoStampTimer2", {}, "", nullptr, 0, {}},
    {"saveoldClipboardWASTEfield",
     "platform::WASTEfield",
     {20, 100, 10, 10},
     "",
     "Lucida Grande",
     12,
     {}},
    {"SaveLastJobWASTEfield",
     "platform::WASTEfield",
     {20, 128, 10, 10},
     "",
     "Lucida Grande",
     12,
     {}},
    {"SetHotKeyTimer", "timers::SetHotKeyTimer", {}, "", nullptr, 0, {}},
    {"PrintMultipleCopiesNoStampTimer1",
     "timers::PrintMultipleCopiesNoStampTimer1",
     {},
     "",
     nullptr,
     0,
     {}},
    {"PrintMultipleCopiesNoStampTimer2",
     "timers::PrintMultipleCopiesNoStampTimer2",
     {},
     "",
     nullptr,
     0,
     {}},
};

// A button's or label's text, and an empty string for any other kind, so every row of another kind
// must carry the caption "".
QString captionOf(QObject *o)
{
    if (auto *b = qobject_cast<QPushButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    return {};
}

} // namespace

using Palette = PlatformTest;

// The palette's named children must match kControls in name, order, class, caption, geometry, font
// and tooltip.
TEST_F(Palette, ControlsComeInTheirOrderWithTheirPlacesCaptionsFontsAndHelp)
{
    Tapsel &palette = Tapsel::instance();
    QStringList order;
    // Unnamed children and Qt's own "qt_"-prefixed helpers are skipped, so only the controls the
    // palette names itself are compared with the table.
    for (QObject *child : palette.children())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            order.append(child->objectName());
    QStringList expected;
    for (const auto &row : kControls)
        expected.append(QLatin1String(row.name));
    EXPECT_EQ(order, expected);

    for (const auto &row : kControls) {
        SCOPED_TRACE(row.name);
        // findChild searches by object name through all descendants, so a control nested below
        // another child would still be found here even though the order check above sees direct
        // children only.
        QObject *o = palette.findChild<QObject *>(QLatin1String(row.name));
        ASSERT_NE(o, nullptr);
        // Compares the exact class name string, namespace included, for example
        // "platform::StyledTextField" or "timers::SetHotKeyTimer".
        EXPECT_STREQ(o->metaObject()->className(), row.kind);
        EXPECT_EQ(captionOf(o), QLatin1String(row.caption));
        auto *w = qobject_cast<QWidget *>(o);
        // A default-constructed QRect is null, which marks a control with no place; such a control
        // must not be a widget at all.
        if (row.place.isNull()) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        // The table's place is in points and ptRect turns it into widget geometry. For PMGraphic,
        // {58, 4, 60, 49} gives a rectangle 60 by 49 points at (58, 4).
        EXPECT_EQ(w->geometry(),
                  ptRect(row.place.x(), row.place.y(), row.place.width(), row.place.height()));
        if (row.family) {
            auto *field = qobject_cast<platform::StyledTextField *>(w);
            // For a StyledTextField the expected font is its ownStyle(), not the widget's font;
            // every other widget is checked through font().
            const QFont font = field ? field->ownStyle() : w->font();
            // value(0) gives an empty string when the font lists no family, so the check fails
            // rather than reading past the list.
            EXPECT_EQ(font.families().value(0), QLatin1String(row.family));
            // pointSizeF is a double compared with the table's int, so 12 must come back as
            // exactly 12.0.
            EXPECT_EQ(font.pointSizeF(), row.size);
        }
        EXPECT_EQ(w->toolTip(), shown(row.help));
    }
}

// Checks the palette's window properties, colours, the hidden text fields, the five timers, the
// hot key and the picture just after construction.
TEST_F(Palette, WindowLabelsFieldsAndTimersAreSetUpAsBuilt)
{
    Tapsel &palette = Tapsel::instance();
    EXPECT_EQ(palette.windowTitle(), "Tapsel");
    EXPECT_TRUE(palette.windowFlags() & Qt::Tool);
    EXPECT_TRUE(palette.windowFlags() & Qt::WindowStaysOnTopHint);
    // Only the width is fixed; the height is held just between the minimum and maximum sizes
    // below.
    EXPECT_EQ(palette.width(), pt(176));
    EXPECT_EQ(palette.minimumSize(), QSize(pt(64), pt(64)));
    EXPECT_EQ(palette.maximumSize(), QSize(pt(32000), pt(32000)));
    EXPECT_EQ(palette.palette().color(QPalette::Window), QColor(158, 198, 255));
    for (QLabel *l : {palette.PrintOneLabel, palette.PrintMultipleCopiesLabel})
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    for (platform::WASTEfield *f :
         {palette.saveoldClipboardWASTEfield, palette.SaveLastJobWASTEfield}) {
        // Both hidden fields must start empty with the same settings; the button actions later use
        // saveoldClipboardWASTEfield to hold the clipboard text.
        EXPECT_FALSE(f->MonoStyled);
        EXPECT_TRUE(f->NoIntCutandPaste);
        EXPECT_EQ(f->TabSize, 32);
        EXPECT_EQ(f->InvisiblesColor, QColor(200, 0, 0));
        EXPECT_EQ(f->Text(), QString());
        // Below the window's 58 points: never seen.
        EXPECT_GE(f->y(), pt(58));
    }
    // The right edge of each edit field must lie left of x 0: at x -100 points and 80 wide, it
    // ends at -20 points, outside the window.
    for (QWidget *f :
         {static_cast<QWidget *>(palette.EditField1), static_cast<QWidget *>(palette.EditField2)})
        EXPECT_LT(f->x() + f->width(), 0);
    // findChildren also matches subclasses, so the five timers:: rows of the table are all
    // counted, and exactly five may exist.
    const auto timers = palette.findChildren<platform::Timer *>();
    EXPECT_EQ(timers.size(), 5);
    for (platform::Timer *t : timers) {
        SCOPED_TRACE(t->objectName().toStdString());
        // Mode 0 is the state before any action; PushingAButtonWhileHiddenRunsItsAction shows an
        // action switching a timer to mode 1.
        EXPECT_EQ(t->Mode(), 0);
        EXPECT_EQ(t->Period(), 1000);
    }
    // The hot key is built but not registered when the palette is constructed.
    EXPECT_FALSE(palette.GlobalHotKey1->isRegistered());
    EXPECT_FALSE(palette.PMGraphic->pixmap().isNull());
    // The picture is 60 by 49, the same numbers as PMGraphic's place in the table.
    EXPECT_EQ(palette.PMGraphic->pixmap().size(), QSize(60, 49));
}

// The palette starts hidden, and hiding it again neither shows, destroys nor replaces the single
// instance.
TEST_F(Palette, HiddenFromTheStartAndStaysHidden)
{
    Tapsel &palette = Tapsel::instance();
    EXPECT_TRUE(palette.isHidden());
    palette.hide();
    EXPECT_TRUE(palette.isHidden());
    EXPECT_EQ(&Tapsel::instance(), &palette);
}

TEST_F(Palette, PushingAButtonWhileHiddenRunsItsAction)
{
    Tapsel &palette = Tapsel::instance();
    // Puts text on the fixture's clipboard so the action has something to set aside.
    fx().clipboard.setPlain(QStringLiteral("the user's text"));
    // click() emits the button's signal even though the window is hidden, so the action runs
    // without the palette ever appearing.
    palette.PMPrintOneCopyNoStamp->click();
    EXPECT_TRUE(palette.isHidden());
    // The action ran: the clipboard put aside and emptied, timer 1 armed.
    EXPECT_EQ(palette.PrintNoStampTimer1->Mode(), 1);
    EXPECT_EQ(palette.saveoldClipboardWASTEfield->Text(), "the user's text");
    EXPECT_EQ(fx().clipboard.text(), QString());

    // With the first print abandoned, the second button's action can be seen arming its own timer.
    palette.AbandonPrint(); // one print at a time
    palette.PMPrintMultpleCopiesNoStamp->click();
    EXPECT_EQ(palette.PrintMultipleCopiesNoStampTimer1->Mode(), 1);
}

// Three rebuilds of the palette and three direct requests for the picture still read the image
// only once, so the loaded picture outlives each palette.
TEST_F(Palette, PictureIsReadOnceHoweverOftenItIsUsed)
{
    // Builds the palette once before the loop so the first read has happened before destroy() is
    // first called.
    Tapsel::instance();
    for (int i = 0; i < 3; ++i) {
        Tapsel::destroy();
        EXPECT_FALSE(Tapsel::instance().PMGraphic->pixmap().isNull());
        EXPECT_FALSE(Pictures::TapselNewIcon2Larger().isNull());
    }
    EXPECT_EQ(Pictures::loads(), 1);
}

TEST_F(Palette, MenuBarHasItsMenusAndItemsInOrder)
{
    // One menu item; member points at the Menu field that must hold this very action.
    struct Item {
        const char *name, *text, *shortcut;
        QAction::MenuRole role;
        bool separator;
        QAction *Menu::*member;
    };
    // Top-level menus and their items, in the order they must appear; the File entries pair with
    // UntitledMenu2 and the Edit entries with UntitledMenu0.
    const QList<std::pair<const char *, QList<Item>>> menus = {
        {"File",
         {{"FilePreferences", "Preferences", "", QAction::PreferencesRole, false,
           &Menu::FilePreferences},
          {"FileQuit", "Quit", "Ctrl+Q", QAction::QuitRole, false, &Menu::FileQuit}}},
        {"Edit",
         {{"EditUndo", "Undo", "Ctrl+Z", QAction::NoRole, false, &Menu::EditUndo},
          {"UntitledMenu1", "", "", QAction::NoRole, true, &Menu::UntitledMenu1},
          {"EditCut", "Cut", "Ctrl+X", QAction::NoRole, false, &Menu::EditCut},
          {"EditCopy", "Copy", "Ctrl+C", QAction::NoRole, false, &Menu::EditCopy},
          {"EditPaste", "Paste", "Ctrl+V", QAction::NoRole, false, &Menu::EditPaste},
          {"EditClear", "Clear", "", QAction::NoRole, false, &Menu::EditClear},
          {"AboutTapsel", "About Tapsel...", "", QAction::AboutRole, false, &Menu::AboutTapsel}}},
    };
    Menu &menu = Menu::instance();
    const QList<QMenu *> bar = {menu.UntitledMenu2, menu.UntitledMenu0};
    // Exactly two top-level entries; each one's submenu is checked against bar in the same
    // position.
    ASSERT_EQ(menu.actions().size(), 2);
    for (int m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(menu.actions()[m]->menu(), bar[m]);
        EXPECT_EQ(bar[m]->title(), QLatin1String(menus[m].first));
        const QList<QAction *> actions = bar[m]->actions();
        ASSERT_EQ(actions.size(), menus[m].second.size());
        for (int i = 0; i < actions.size(); ++i) {
            const Item &want = menus[m].second[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(actions[i]->objectName(), QLatin1String(want.name));
            // The text of the separator row UntitledMenu1 is not compared; only its name,
            // separator flag, shortcut, role and member are.
            EXPECT_EQ(actions[i]->isSeparator(), want.separator);
            if (!want.separator) {
                EXPECT_EQ(actions[i]->text(), QLatin1String(want.text));
            }
            // An empty string gives an empty QKeySequence, so items listed with "" must have no
            // shortcut at all.
            EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QLatin1String(want.shortcut)));
            // Qt uses the menu role to move Preferences, Quit and About items to the application
            // menu on macOS; the other items keep NoRole.
            EXPECT_EQ(actions[i]->menuRole(), want.role);
            EXPECT_EQ(menu.*want.member, actions[i]);
        }
    }
    // The palette's accessors hand back the menu's own action objects, not copies.
    EXPECT_EQ(Tapsel::instance().FilePreferences(), menu.FilePreferences);
    EXPECT_EQ(Tapsel::instance().AboutTapsel(), menu.AboutTapsel);
}

// Clear and Undo from the menu must act on whichever text field has focus, here a standalone line
// edit outside the palette.
TEST_F(Palette, EditItemsActOnTheFocusedTextField)
{
    QLineEdit field;
    field.setText(QStringLiteral("abc"));
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    // Some platforms, such as headless ones, give no widget keyboard focus, and the menu items
    // would then have no target, so the test is skipped.
    if (QApplication::focusWidget() != &field)
        GTEST_SKIP() << "no keyboard focus on this platform";
    // Selects one character from index 1, the "b": Clear turns "abc" into "ac", and Undo brings
    // back "abc".
    field.setSelection(1, 1);
    Menu::instance().EditClear->trigger();
    EXPECT_EQ(field.text(), "ac");
    Menu::instance().EditUndo->trigger();
    EXPECT_EQ(field.text(), "abc");
}
