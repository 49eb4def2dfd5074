// The preference files, LoadPreferences and SavePreferences, and the Preferences window:
// its controls, its presses and value changes, one window at a time, closing that saves.
#include "platform/points.h"
#include "prefs/preferencefiles.h"
#include "prefs/preferenceswindow.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "support/rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using platform::ptRect;

// Helpers that place, read and remove preference files under the fixture's file root, and close
// the Preferences window the way a user does.
class PreferenceTest : public PlatformTest {
protected:
    // Turns a colon-separated path such as ":Tapsel Resources:PageSetUp Preference:keep" into a
    // real path through the fixture's file root.
    QString pathOf(const QString &colonPath) { return fx().files.resolve(colonPath); }
    QString pageFile() { return pathOf(Prefs::kPageSetUpFile); }
    QString printerFile() { return pathOf(Prefs::kPrinterDialogFile); }
    // Creates any missing parent folders, then replaces the file's contents. A failed open ends
    // only this helper, not the calling test.
    void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        // Returns the marker "<missing>" when the file cannot be opened, so a missing file is told
        // apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Removes the whole resources folder under the fixture root, giving the state in which no
    // preference file exists.
    void removeAll() { QDir(fx().files.root() + "/Tapsel Resources").removeRecursively(); }
    // Closing as the user does; the window's deletion is then carried out.
    void closeWindow()
    {
        PreferencesWindow::instance().close();
        // close() only schedules the deletion; delivering the deferred deletes destroys the
        // window, so that exists() is false afterwards.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// PreferenceFileIsTrue answers true only when the first line equals the keyword, ignoring letter
// case, and ends at LF, CRLF, a lone CR or the end of the file; anything else, including
// non-files, is false.
TEST_F(PreferenceTest, ReadingRule)
{
    struct Case {
        const char *name;
        QByteArray content; // "<missing>", "<dir>", "<fifo>" for what is not a plain file
        bool isTrue;
    };
    // 8 << 20 is 8,388,608 bytes of 'x'. After a true first line it shows later lines are not
    // read; as the whole file it gives a first line longer than any keyword.
    const QByteArray huge(8 << 20, 'x');
    const QList<Case> cases = {
        {"missing", "<missing>", false},
        {"empty", "", false},
        {"the keyword and a line end", "PageSetUpTrue\n", true},
        {"letter case aside", "pAGEsETuPtRUE\n", true},
        {"no line end", "PageSetUpTrue", true},
        {"CRLF", "PageSetUpTrue\r\n", true},
        {"a lone CR", "PageSetUpTrue\r", true},
        {"further lines are never read", "PageSetUpTrue\nPageSetUpFalse\n" + huge, true},
        {"the False keyword", "PageSetUpFalse\n", false},
        {"the other file's keyword", "PrintDialogTrue\n", false},
        {"a space after", "PageSetUpTrue \n", false},
        {"a space before", " PageSetUpTrue\n", false},
        {"an empty first line", "\nPageSetUpTrue\n", false},
        {"a NUL inside", QByteArray("PageSetUp\0True\n", 15), false},
        {"binary", QByteArray("\xff\xfe\x00\x01PageSetUpTrue", 17), false},
        {"a first line longer than any keyword", huge, false},
        {"a directory", "<dir>", false},
        {"a FIFO (never blocks)", "<fifo>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no resources folder, so nothing one case leaves behind affects the
        // next.
        removeAll();
        if (c.content == "<dir>") {
            // Makes a folder at the page-setup file's own path, so the name exists but is not a
            // plain file.
            QDir().mkpath(pageFile());
        } else if (c.content == "<fifo>") {
            QDir().mkpath(QFileInfo(pageFile()).absolutePath());
            // A FIFO with no writer could block a plain read; the case expects a prompt false.
            ASSERT_EQ(::mkfifo(QFile::encodeName(pageFile()).constData(), 0600), 0);
        } else if (c.content != "<missing>") {
            write(pageFile(), c.content);
        }
        EXPECT_EQ(PreferenceFileIsTrue(Prefs::kPageSetUpFile, Prefs::kPageSetUpTrue), c.isTrue);
    }
}

struct LoadCase {
    const char *name;
    // window says whether LoadPreferences leaves a Preferences window existing; pageBox and
    // printBox are its expected checkbox states.
    QByteArray page, printer; // empty: no file
    bool window, pageBox, printBox, viewPageSetUp, viewPrinterDialog;
};
// Lets googletest print a case by its name in failure messages.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class LoadPreferencesTest : public PreferenceTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadPreferencesTest, SetsTheFlagsAndTheHiddenWindow)
{
    const LoadCase &c = GetParam();
    if (!c.page.isEmpty())
        write(pageFile(), c.page);
    if (!c.printer.isEmpty())
        write(printerFile(), c.printer);
    // Both dock choices start true so the test shows LoadPreferences clears them in every case.
    Module1::DockPageSetUpPref = Module1::DockPrintDialogPref = true;
    LoadPreferences();
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    EXPECT_FALSE(Module1::DockPrintDialogPref);
    EXPECT_EQ(Module1::ViewPageSetUp, c.viewPageSetUp);
    EXPECT_EQ(Module1::ViewPrinterDialog, c.viewPrinterDialog);
    // The window exists only when at least one file reads true; with both files false or missing
    // none is made.
    ASSERT_EQ(PreferencesWindow::exists(), c.window);
    if (!c.window)
        return;
    PreferencesWindow &w = PreferencesWindow::instance();
    EXPECT_TRUE(w.isHidden());
    EXPECT_EQ(w.PageSetUpCheckbox->isChecked(), c.pageBox);
    EXPECT_EQ(w.PrintDialogCheckbox->isChecked(), c.printBox);
}

// In the "both true" row the print-dialog setting wins: only that box ends checked, ViewPageSetUp
// is false and ViewPrinterDialog is true.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPreferencesTest,
    testing::Values(
        LoadCase{"no files: no window, no dialogs", "", "", false, false, false, false, false},
        LoadCase{"both false", "PageSetUpFalse\n", "PrintDialogFalse\n", false, false, false, false,
                 false},
        LoadCase{"page setup", "PageSetUpTrue\n", "PrintDialogFalse\n", true, true, false, true,
                 false},
        LoadCase{"print dialog", "", "PrintDialogTrue\n", true, false, true, false, true},
        LoadCase{"both true: the second file wins", "PageSetUpTrue\n", "PrintDialogTrue\n", true,
                 false, true, false, true}),
    RowName());

// The Preferences window starts hidden with its title, size, flags, and four controls whose
// places, fonts, texts and help are checked here.
TEST_F(PreferenceTest, WindowControlsAndTexts)
{
    PreferencesWindow &w = PreferencesWindow::instance();
    EXPECT_TRUE(w.isHidden());
    EXPECT_EQ(w.windowTitle(), "Tapsel Preferences");
    // The width is fixed at 290 points; the height may grow beyond 194 points when captions need
    // more room.
    EXPECT_EQ(w.width(), platform::pt(290));
    EXPECT_GE(w.height(), platform::pt(194));
    EXPECT_TRUE(w.windowFlags() & Qt::Tool);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

    struct Control {
        QWidget *widget;
        const char *name;
        QRect place;
        int size;
        QString text, help;
    };
    // Shared ending of both checkbox tooltips; only the page-setup one adds a final line break.
    const QString dockNote = "Note:  You can override this preference when using Tapsel's popup "
                             "Dock menu to print your selection.";
    const QList<Control> controls = {
        {w.PageSetUpCheckbox,
         "PageSetUpCheckbox",
         {60, 47, 170, 26},
         11,
         "View Page Setup and Print Dialog Boxes When Printing\n is Default View",
         "This preference item will cause the Page Setup and Print Dialog boxes to appear when "
         "printing your selection using the Option-Control-p shortcut.\n\n" +
             dockNote + "\n"},
        {w.PrintDialogCheckbox,
         "PrintDialogCheckbox",
         {60, 91, 170, 26},
         11,
         "View Just the Print Dialog Box When Printing",
         "This preference item will cause the Print Dialog box to appear when printing your "
         "selection using the Option-Control-p shortcut.\n\n" +
             dockNote},
        {w.StaticText1, "StaticText1", {45, 12, 200, 20}, 12, "Keyboard Shortcut Preferences", {}},
        {w.StaticText2,
         "StaticText2",
         {40, 136, 210, 42},
         11,
         "Note:  To print without viewing either the Page Setup or Print dialog box, leave both "
         "checkboxes unchecked.",
         {}},
    };
    // Only widget children are counted, in the order they were added, which must be the two boxes
    // first, then the two labels.
    QStringList order;
    for (QObject *child : w.children())
        if (child->isWidgetType())
            order.append(child->objectName());
    EXPECT_EQ(order, QStringList({"PageSetUpCheckbox", "PrintDialogCheckbox", "StaticText1",
                                  "StaticText2"}));
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->objectName(), QLatin1String(c.name));
        const QRect want = ptRect(c.place.x(), c.place.y(), c.place.width(), c.place.height());
        // Left as given; a caption may take more room to the right and below, and push
        // what lies below it down a little.
        EXPECT_EQ(c.widget->x(), want.x());
        EXPECT_GE(c.widget->y(), want.y());
        // A control may sit up to 8 points lower than given, leaving room for a taller caption
        // above it.
        EXPECT_LE(c.widget->y(), want.y() + platform::pt(8));
        EXPECT_GE(c.widget->width(), want.width());
        EXPECT_GE(c.widget->height(), want.height());
        EXPECT_EQ(c.widget->font().families().value(0), "Geneva");
        EXPECT_EQ(c.widget->font().pointSizeF(), c.size);
        const auto *box = qobject_cast<QCheckBox *>(c.widget);
        // Controls that are not checkboxes in this table are labels, so the QLabel cast is
        // expected to succeed.
        EXPECT_EQ(box ? box->text() : qobject_cast<QLabel *>(c.widget)->text(), c.text);
        EXPECT_EQ(c.widget->toolTip(), c.help);
        if (box) {
            // No preference file is written in this test, so both boxes start unchecked.
            EXPECT_FALSE(box->isChecked());
        }
    }
    // Nothing overlaps and everything lies inside the window.
    for (int i = 0; i < controls.size(); ++i) {
        // Each control must lie inside the window, and each pair is compared once with j above i:
        // four controls give six pairs.
        EXPECT_TRUE(w.rect().contains(controls[i].widget->geometry())) << controls[i].name;
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i].widget->geometry().intersects(controls[j].widget->geometry()))
                << controls[i].name << " and " << controls[j].name;
    }
}

namespace {

void mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    // The held buttons are LeftButton during a press and none after a release, matching the real
    // state once each event is over.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A click as the user makes it: the button goes down on the box and comes up where given.
void click(QWidget *box, bool releaseInside = true)
{
    // Released at (-50, -50), outside the box, the press does not count as a click.
    const QPoint inside = box->rect().center();
    mouse(box, QEvent::MouseButtonPress, inside);
    mouse(box, QEvent::MouseButtonRelease, releaseInside ? inside : QPoint(-50, -50));
}

// Which box is checked or clicked; Neither means no box.
enum Boxes { Neither, PageSetUp, PrintDialog };

} // namespace

struct ClickCase {
    const char *name;
    Boxes before;
    Boxes clicked;
    Boxes after;
    bool viewPageSetUp, viewPrinterDialog;
};
void PrintTo(const ClickCase &c, std::ostream *os) { *os << c.name; }

class CompletedClick : public PreferenceTest, public testing::WithParamInterface<ClickCase> {};

// Starting from the files, a completed click checks at most one box: clicking the checked box
// unchecks it, and clicking the other box checks it and unchecks the first.
TEST_P(CompletedClick, ChecksOneBoxAtMostAndSetsTheFlags)
{
    const ClickCase &c = GetParam();
    if (c.before == PageSetUp)
        write(pageFile(), "PageSetUpTrue\n");
    if (c.before == PrintDialog)
        write(printerFile(), "PrintDialogTrue\n");
    // showWindow reads the files, so the box written above starts checked.
    PreferencesWindow::showWindow();
    PreferencesWindow &w = PreferencesWindow::instance();
    click(c.clicked == PageSetUp ? w.PageSetUpCheckbox : w.PrintDialogCheckbox);
    EXPECT_EQ(w.PageSetUpCheckbox->isChecked(), c.after == PageSetUp);
    EXPECT_EQ(w.PrintDialogCheckbox->isChecked(), c.after == PrintDialog);
    EXPECT_EQ(Module1::ViewPageSetUp, c.viewPageSetUp);
    EXPECT_EQ(Module1::ViewPrinterDialog, c.viewPrinterDialog);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, CompletedClick,
    testing::Values(
        ClickCase{"neither, click page setup", Neither, PageSetUp, PageSetUp, true, false},
        ClickCase{"neither, click print dialog", Neither, PrintDialog, PrintDialog, false, true},
        ClickCase{"page setup, click it", PageSetUp, PageSetUp, Neither, false, false},
        ClickCase{"page setup, click print dialog", PageSetUp, PrintDialog, PrintDialog, false,
                  true},
        ClickCase{"print dialog, click it", PrintDialog, PrintDialog, Neither, false, false},
        ClickCase{"print dialog, click page setup", PrintDialog, PageSetUp, PageSetUp, true,
                  false}),
    RowName());

// The other box is unchecked as the press goes down; a release outside then changes no value and
// checks neither box.
TEST_F(PreferenceTest, PressHandledAsTheButtonGoesDownAndReleasedOutsideChangesNoValue)
{
    write(pageFile(), "PageSetUpTrue\n");
    PreferencesWindow::showWindow();
    PreferencesWindow &w = PreferencesWindow::instance();
    ASSERT_TRUE(Module1::ViewPageSetUp);
    // A press only, with no release yet.
    mouse(w.PrintDialogCheckbox, QEvent::MouseButtonPress, w.PrintDialogCheckbox->rect().center());
    // Down, not yet up: the other box is already unchecked, the pressed one not yet checked.
    EXPECT_FALSE(w.PageSetUpCheckbox->isChecked());
    EXPECT_FALSE(w.PrintDialogCheckbox->isChecked());
    EXPECT_FALSE(Module1::ViewPageSetUp);
    mouse(w.PrintDialogCheckbox, QEvent::MouseButtonRelease, QPoint(-50, -50));
    // Released outside: no value change of the pressed box; the box the press unchecked in
    // code does not count as one either.
    EXPECT_FALSE(w.PrintDialogCheckbox->isChecked());
    EXPECT_FALSE(Module1::ViewPageSetUp);
    EXPECT_FALSE(Module1::ViewPrinterDialog);
}

struct CloseCase {
    const char *name;
    QByteArray page, printer; // before; empty: no file
    // The box clicked before closing, or Neither for a window closed untouched.
    Boxes click;              // Neither: closed untouched
    QByteArray pageAfter, printerAfter;
};
void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }

class ClosingWindow : public PreferenceTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingWindow, WritesBothFilesFromTheBoxes)
{
    const CloseCase &c = GetParam();
    if (!c.page.isEmpty())
        write(pageFile(), c.page);
    if (!c.printer.isEmpty())
        write(printerFile(), c.printer);
    PreferencesWindow::showWindow();
    PreferencesWindow &w = PreferencesWindow::instance();
    if (c.click != Neither)
        click(c.click == PageSetUp ? w.PageSetUpCheckbox : w.PrintDialogCheckbox);
    // Takes the flags just before closing so the test can show that closing leaves them alone.
    const bool pageSetUp = Module1::ViewPageSetUp, printDialog = Module1::ViewPrinterDialog;
    closeWindow();
    EXPECT_FALSE(PreferencesWindow::exists());
    EXPECT_EQ(read(pageFile()), c.pageAfter);
    EXPECT_EQ(read(printerFile()), c.printerAfter);
    // Closing leaves the flags alone.
    EXPECT_EQ(Module1::ViewPageSetUp, pageSetUp);
    EXPECT_EQ(Module1::ViewPrinterDialog, printDialog);
    // A save that succeeds writes nothing to the fixture's log.
    EXPECT_TRUE(fx().log.lines.isEmpty());
}

// Closing rewrites both files in their standard form: "pagesetuptrue\r\n" becomes
// "PageSetUpTrue\n", a missing or "junk" file becomes the False keyword, and a checked box is
// written with the True keyword.
INSTANTIATE_TEST_SUITE_P(
    Files, ClosingWindow,
    testing::Values(CloseCase{"untouched, no files", "", "", Neither, "PageSetUpFalse\n",
                              "PrintDialogFalse\n"},
                    CloseCase{"untouched, page setup true", "pagesetuptrue\r\n", "", Neither,
                              "PageSetUpTrue\n", "PrintDialogFalse\n"},
                    CloseCase{"print dialog checked", "PageSetUpTrue\n", "junk", PrintDialog,
                              "PageSetUpFalse\n", "PrintDialogTrue\n"},
                    CloseCase{"page setup unchecked", "PageSetUpTrue\n", "", PageSetUp,
                              "PageSetUpFalse\n", "PrintDialogFalse\n"}),
    RowName());

TEST_F(PreferenceTest, ReopenedAfterClosingShowsWhatWasSaved)
{
    PreferencesWindow::showWindow();
    click(PreferencesWindow::instance().PrintDialogCheckbox);
    closeWindow();
    // The flag is cleared by hand; reopening reads the saved files and sets it true again.
    Module1::ViewPrinterDialog = false; // whatever happened since, the files decide
    PreferencesWindow::showWindow();
    PreferencesWindow &w = PreferencesWindow::instance();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.PrintDialogCheckbox->isChecked());
    EXPECT_FALSE(w.PageSetUpCheckbox->isChecked());
    EXPECT_TRUE(Module1::ViewPrinterDialog);
    EXPECT_FALSE(Module1::ViewPageSetUp);
}

TEST_F(PreferenceTest, OpeningTwiceMakesOneWindowAndReadsNoFileAgain)
{
    // The palette's Preferences button opens the window.
    Tapsel::instance().PreferencesPushButton->click();
    PreferencesWindow *first = &PreferencesWindow::instance();
    EXPECT_TRUE(first->isVisible());
    // The file changes while the window is open; the second opening below reuses the window
    // without reading it, so the page-setup box stays unchecked.
    write(pageFile(), "PageSetUpTrue\n");
    Tapsel::instance().PreferencesPushButton->click();
    PreferencesWindow::showWindow();
    EXPECT_EQ(&PreferencesWindow::instance(), first);
    int windows = 0;
    // Counts top-level Preferences windows; there must be exactly one.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += qobject_cast<PreferencesWindow *>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(first->PageSetUpCheckbox->isChecked());
    EXPECT_FALSE(Module1::ViewPageSetUp);
}

TEST_F(PreferenceTest, CreationChecksWithoutUncheckingAndLeavesDockChoicesAlone)
{
    // Only files edited by hand are both true; creation checks each box it finds true.
    write(pageFile(), "PageSetUpTrue\n");
    write(printerFile(), "PrintDialogTrue\n");
    Module1::DockPageSetUpPref = true;
    // instance() makes the window when none exists, reading both files as it does so.
    PreferencesWindow &w = PreferencesWindow::instance();
    EXPECT_TRUE(w.PageSetUpCheckbox->isChecked());
    EXPECT_TRUE(w.PrintDialogCheckbox->isChecked());
    // Both boxes are checked, but the flags follow the print-dialog setting: ViewPageSetUp is
    // false and ViewPrinterDialog is true.
    EXPECT_FALSE(Module1::ViewPageSetUp);
    EXPECT_TRUE(Module1::ViewPrinterDialog);
    // Unlike LoadPreferences, creating the window does not clear the dock choice.
    EXPECT_TRUE(Module1::DockPageSetUpPref);
}

TEST_F(PreferenceTest, WindowMadeByLoadPreferencesSavesAtQuit)
{
    // The file has no line end; it still reads as true and is saved back with "\n".
    write(pageFile(), "PageSetUpTrue");
    LoadPreferences();
    ASSERT_TRUE(PreferencesWindow::exists());
    // Invokes the aboutToQuit signal by name, as happens when the event loop ends; the window
    // saves and schedules its own deletion.
    QMetaObject::invokeMethod(qApp, "aboutToQuit"); // as the loop ends
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PreferencesWindow::exists());
    EXPECT_EQ(read(pageFile()), "PageSetUpTrue\n");
    EXPECT_EQ(read(printerFile()), "PrintDialogFalse\n");
}

TEST_F(PreferenceTest, SaveMakesTheMissingFolder)
{
    ASSERT_FALSE(QFileInfo::exists(fx().files.root() + "/Tapsel Resources"));
    // instance() makes the window, and the checked box decides what SavePreferences writes.
    PreferencesWindow::instance().PageSetUpCheckbox->setChecked(true);
    SavePreferences();
    EXPECT_EQ(read(pageFile()), "PageSetUpTrue\n");
    EXPECT_EQ(read(printerFile()), "PrintDialogFalse\n");
}

TEST_F(PreferenceTest, FailedSaveKeepsWhatWasThereAndSaysSoOnce)
{
    // The page-setup file's place is taken by a folder: it cannot be replaced.
    QDir().mkpath(pageFile());
    // A file inside the folder that stands where the page-setup file goes; it must survive, which
    // shows the save does not remove that folder.
    write(pathOf(":Tapsel Resources:PageSetUp Preference:keep"), "kept");
    write(printerFile(), "PrintDialogTrue\n");
    PreferencesWindow::instance().PrintDialogCheckbox->setChecked(false);
    SavePreferences();
    EXPECT_TRUE(QFileInfo(pageFile()).isDir());
    EXPECT_EQ(read(pathOf(":Tapsel Resources:PageSetUp Preference:keep")), "kept");
    EXPECT_EQ(read(printerFile()), "PrintDialogFalse\n"); // the other file is still written
    // Exactly one log line for the file that could not be written, naming it.
    ASSERT_EQ(fx().log.lines.size(), 1);
    EXPECT_TRUE(fx().log.lines[0].contains("PageSetUp Preference"))
        << fx().log.lines[0].toStdString();
    // No half-written or temporary file is left beside them.
    EXPECT_EQ(QDir(QFileInfo(pageFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"PrinterDialog Preference"}));
}

TEST_F(PreferenceTest, UnwritableFolderLeavesTheOldFilesAlone)
{
    // "Tapsel Resources" is a plain file: no folder can be made there.
    write(fx().files.root() + "/Tapsel Resources", "not a folder");
    // Both files fail, giving one log line each, and the plain file in the folder's place keeps
    // its contents.
    SavePreferences();
    EXPECT_EQ(read(fx().files.root() + "/Tapsel Resources"), "not a folder");
    EXPECT_EQ(fx().log.lines.size(), 2);
}

// What someone else may have put where a preference file or its folder goes is never followed,
// never waited on, and never written through: reads find it not true, saves replace a file's
// place (a link's target stays as it was) or refuse a folder that is not the user's alone.
TEST_F(PreferenceTest, PlantedLinksFifosAndForeignFoldersAreNeverUsed)
{
    const QString elsewhere = fx().files.root() + "/elsewhere";
    const QString victim = elsewhere + "/victim";
    const QString folder = fx().files.root() + "/Tapsel Resources";
    // One planted object: plant sets it up before the read and the save.
    struct Case {
        const char *name;
        std::function<void()> plant;
        bool saves; // the save writes the page-setup file in its place
    };
    const QList<Case> cases = {
        {"a link to another file where the file goes",
         [&] {
             QDir().mkpath(folder);
             ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                                 QFile::encodeName(pageFile()).constData()),
                       0);
         },
         true},
        {"a FIFO where the file goes",
         [&] {
             QDir().mkpath(folder);
             ASSERT_EQ(::mkfifo(QFile::encodeName(pageFile()).constData(), 0600), 0);
         },
         true},
        {"a link where the folder goes",
         [&] {
             write(elsewhere + "/PageSetUp Preference", "PageSetUpTrue\n");
             ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                                 QFile::encodeName(folder).constData()),
                       0);
         },
         false},
        {"a folder everyone may write to",
         [&] {
             write(pageFile(), "PageSetUpTrue\n");
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
         },
         false},
        {"a folder its group may write to",
         [&] {
             write(pageFile(), "PageSetUpTrue\n");
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        removeAll();
        // Each case starts with nothing at the folder's path and no "elsewhere" folder, and the
        // victim file holds the true keyword, so a read that followed a link would answer true.
        QFile::remove(folder);
        QDir(elsewhere).removeRecursively();
        write(victim, "PageSetUpTrue\n");
        fx().log.lines.clear();
        c.plant();
        // An ASSERT inside plant ends only the lambda, so the test has to stop here.
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(PreferenceFileIsTrue(Prefs::kPageSetUpFile, Prefs::kPageSetUpTrue));

        PreferencesWindow::instance().PageSetUpCheckbox->setChecked(false);
        SavePreferences();
        EXPECT_EQ(read(victim), "PageSetUpTrue\n"); // never written through
        // The file planted under "elsewhere" exists only in the case whose name contains "folder
        // goes", and the save leaves it in place.
        EXPECT_EQ(QFileInfo(elsewhere + "/PageSetUp Preference").exists(),
                  QString(c.name).contains("folder goes"));
        if (c.saves) {
            EXPECT_FALSE(QFileInfo(pageFile()).isSymLink());
            EXPECT_TRUE(QFileInfo(pageFile()).isFile());
            EXPECT_EQ(read(pageFile()), "PageSetUpFalse\n");
            EXPECT_TRUE(fx().log.lines.isEmpty());
        } else {
            EXPECT_EQ(fx().log.lines.size(), 2); // one line for each file not saved
        }
        // The window is closed and deleted between cases so the next instance() makes a new one,
        // and the folder is set back to 0755 for the next case's cleanup.
        closeWindow();
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// A space key press and release on a box acts like a completed click, with the same unchecking of
// the other box and the same flag changes.
TEST_F(PreferenceTest, SpaceBarWorksAsAClick)
{
    write(pageFile(), "PageSetUpTrue\n");
    PreferencesWindow::showWindow();
    PreferencesWindow &w = PreferencesWindow::instance();
    // Press first, then release; the box toggles only when the full pair has been sent.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(w.PrintDialogCheckbox, &key);
    }
    EXPECT_FALSE(w.PageSetUpCheckbox->isChecked());
    EXPECT_TRUE(w.PrintDialogCheckbox->isChecked());
    EXPECT_FALSE(Module1::ViewPageSetUp);
    EXPECT_TRUE(Module1::ViewPrinterDialog);
}
