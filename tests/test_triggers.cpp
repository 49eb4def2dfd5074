// The triggers: the hot key's choice of print, the Dock menu and its command dispatch, and
// the event log.
#include "common/module1.h"
#include "common/util.h"
#include "platform/dock.h"
#include "platform/globalhotkey.h"
#include "platform/timer.h"
#include "prefs/preferenceswindow.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "triggers/dockevents.h"
#include "triggers/hotkeywindow.h"
#include "triggers/mainwindow.h"

#include <QApplication>
#include <QListWidget>

using platform::OSTypeFromStringMBS;
using platform::StringFromOSTypeMBS;

namespace {

// Packs a four-character command code into its 32-bit value, so "Test" becomes 0x54657374, as
// CodesPackFirstCharacterHighAndBack checks.
quint32 code(const char *c) { return OSTypeFromStringMBS(QLatin1String(c)); }

// Which "No Stamp" command the last trigger started: "quick", "dialogs" or "none".
QString started()
{
    // A timer whose Mode is non-zero counts as started, so the answer reflects whichever No Stamp
    // print was set going and not yet fired or abandoned.
    Tapsel &p = Tapsel::instance();
    const bool quick = p.PrintNoStampTimer1->Mode() != 0;
    const bool dialogs = p.PrintMultipleCopiesNoStampTimer1->Mode() != 0;
    // Both timers running is reported as "both", so a case that expects exactly one command cannot
    // pass by matching "quick".
    if (quick && dialogs)
        return QStringLiteral("both");
    return quick     ? QStringLiteral("quick")
           : dialogs ? QStringLiteral("dialogs")
                     : QStringLiteral("none");
}

// Returns the event log's rows in list order, which puts the newest line first.
QStringList rows(const MainWindow &w)
{
    QStringList out;
    for (int i = 0; i < w.List->count(); ++i)
        out.append(w.List->item(i)->text());
    return out;
}

} // namespace

// Each test starts with Mousepad in front holding "Selected words" and a known clipboard text. The
// printed text and the restored clipboard can then be told apart.
class Triggers : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Touches the Tapsel singleton so it exists before any window or trigger in the test.
        Tapsel::instance();
        fx().desktop.apps[QStringLiteral("Mousepad")].selection = QStringLiteral("Selected words");
        fx().desktop.front = QStringLiteral("Mousepad");
        fx().clipboard.setPlain(QStringLiteral("the user's own clipboard"));
    }
    // Runs a started print to its end.
    void finishPrint()
    {
        Tapsel &p = Tapsel::instance();
        // Two rounds let a timer that the first round's firing arms still fire in the second. A
        // timer whose Mode is 0 is skipped.
        for (int stage = 0; stage < 2; ++stage)
            for (platform::Timer *t : {static_cast<platform::Timer *>(p.PrintNoStampTimer1),
                                       static_cast<platform::Timer *>(p.PrintNoStampTimer2)})
                if (t->Mode() != 0)
                    t->fire();
    }
};

TEST_F(Triggers, HotKeyWindowHoldsOptionControlPWhileItExists)
{
    HotKeyWindow &w = HotKeyWindow::instance();
    EXPECT_EQ(w.windowTitle(), "HotKey Window");
    // The window sits off-screen while it holds the registration; closing it drops the live count
    // from 1 to 0.
    EXPECT_EQ(w.x(), -300);
    EXPECT_EQ(fx().hotKeys.lastKeyCode, 35);
    EXPECT_EQ(fx().hotKeys.lastModifiers,
              w.GlobalHotKey1->GetControlKeyValue() + w.GlobalHotKey1->GetOptionKeyValue());
    EXPECT_EQ(fx().hotKeys.live, 1);
    w.close();
    EXPECT_EQ(fx().hotKeys.live, 0);
}

TEST_F(Triggers, HotKeyReleaseChoosesThePrintByTheViewFlagsOnly)
{
    struct Case {
        bool pageSetUp, printDialog, dockPageSetUp, dockPrintDialog;
        const char *expected;
    };
    // Only ViewPageSetUp and ViewPrinterDialog decide. For example, {false,false,true,false} still
    // gives "quick", and {true,false,false,true} gives "dialogs" because of pageSetUp, not the
    // Dock print-dialog preference.
    const Case cases[] = {
        {false, false, false, false, "quick"},  {true, false, false, false, "dialogs"},
        {false, true, false, false, "dialogs"}, {false, false, true, false, "quick"},
        {false, false, false, true, "quick"},   {true, false, false, true, "dialogs"},
    };
    HotKeyWindow::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pageSetUp << c.printDialog << c.dockPageSetUp << c.dockPrintDialog);
        Module1::ViewPageSetUp = c.pageSetUp;
        Module1::ViewPrinterDialog = c.printDialog;
        Module1::DockPageSetUpPref = c.dockPageSetUp;
        Module1::DockPrintDialogPref = c.dockPrintDialog;
        fx().hotKeys.release();
        EXPECT_EQ(started(), c.expected);
        // Abandoning between cases keeps the next release from meeting a print that is still
        // waiting.
        Tapsel::instance().AbandonPrint();
    }
}

TEST_F(Triggers, RefusedHotKeyLeavesEverythingElseWorking)
{
    // With registration refused, the log holds just the refused line and a release starts nothing.
    // Choosing item 1 in the Dock menu still starts the quick print.
    fx().hotKeys.refuse = true;
    HotKeyWindow &w = HotKeyWindow::instance();
    EXPECT_FALSE(w.GlobalHotKey1->isRegistered());
    EXPECT_EQ(fx().log.lines, QStringList{kHotKeyRefusedLine});
    fx().hotKeys.release();
    EXPECT_EQ(started(), "none");
    MainWindow::instance();
    fx().dock.open();
    EXPECT_TRUE(fx().dock.choose(1));
    EXPECT_EQ(started(), "quick");
}

// Where no grab can work at all, the log names what the user can do instead, not another program.
TEST_F(Triggers, HotKeyThatNoProgramCanGrabHereSaysSo)
{
    // The unavailable case logs its own line in place of the refused one, and the Dock path keeps
    // working.
    fx().hotKeys.unavailable = true;
    EXPECT_FALSE(HotKeyWindow::instance().GlobalHotKey1->isRegistered());
    EXPECT_EQ(fx().log.lines, QStringList{kHotKeyUnavailableLine});
    MainWindow::instance();
    fx().dock.open();
    EXPECT_TRUE(fx().dock.choose(1));
    EXPECT_EQ(started(), "quick");
}

TEST_F(Triggers, SecondRequestWhileAPrintWaitsIsLoggedAndTheClipboardSurvives)
{
    HotKeyWindow::instance();
    MainWindow::instance();
    fx().hotKeys.release();
    // After the first timer fires, the print is mid-way. The second hot key release and Dock item
    // 2 are both turned away, which gives two "request ignored" lines, and choose returns false
    // without setting DockPageSetUpPref.
    Tapsel::instance().PrintNoStampTimer1->fire(); // the copy is made; the print waits
    fx().hotKeys.release();
    fx().dock.open();
    EXPECT_FALSE(fx().dock.choose(2));
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    EXPECT_EQ(fx().log.lines.count(QStringLiteral("Print in progress: request ignored")), 2);
    finishPrint();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.printedText().trimmed(), "Selected words");
    // After finishPrint, one job holds the selection and the user's clipboard text is back.
    EXPECT_EQ(fx().clipboard.text(), "the user's own clipboard");
    // Once done, the next request prints again.
    fx().desktop.apps[QStringLiteral("Mousepad")].selection = QStringLiteral("Other words");
    fx().hotKeys.release();
    EXPECT_EQ(started(), "quick");
}

TEST_F(Triggers, DockMenuIsBuiltAfreshOnEveryRequest)
{
    MainWindow::instance();
    const quint32 first = fx().dock.open();
    auto *aevents = static_cast<MyCarbonApplicationEventsMBS *>(fx().dock.listener);
    ASSERT_TRUE(aevents);
    const platform::MenuMBS *menu = platform::MenuMBS::fromHandle(first);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->id(), 1000);
    EXPECT_EQ(menu->name(), "Dockmenu");
    const QList<QPair<QString, QString>> items = {
        {"Print Your Selection", "Test"},
        {"Print Your Selection & View Page Setup", "Tes1"},
        {"Print Your Selection & View Print Dialog", "Tes2"},
        {"View Preferences", "Tes3"},
        {"Go to Orlenby Website", "Tes4"},
        {"Preview Your Selection", "Prev"},
        {"Print Again", "Agin"},
        {"Print with Date Stamp", "Tes5"},
        {"Print with Date and Note", "Tes6"},
    };
    // Menu items are numbered from 1, so item i+1 is checked against entry i.
    ASSERT_EQ(menu->count(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(menu->itemText(i + 1), items[i].first);
        EXPECT_EQ(StringFromOSTypeMBS(menu->commandAt(i + 1)), items[i].second);
    }
    // Two more opens make three builds in all. The first handle no longer resolves, and the
    // listener's dockmenu holds the newest handle.
    fx().dock.open();
    const quint32 last = fx().dock.open();
    EXPECT_EQ(fx().log.lines.count(QStringLiteral("Create Dock Tile Menu")), 3);
    EXPECT_EQ(platform::MenuMBS::fromHandle(first), nullptr);
    EXPECT_EQ(aevents->dockmenu->handle(), last);
    EXPECT_NE(first, last);
}

TEST_F(Triggers, EveryCommandIsLoggedWithCodeIndexAndHandle)
{
    MainWindow &w = MainWindow::instance();
    const quint32 handle = fx().dock.open();
    fx().dock.choose(2);
    // The code appears in hex and as text, and the handle in upper-case hex, e.g. Tes1 gives
    // 54657331 (Tes1) on index 2.
    const QString line =
        QStringLiteral("Process Command with ID 54657331 (Tes1) on index 2 in handle ") +
        QString::number(handle, 16).toUpper() + QChar('.');
    EXPECT_EQ(fx().log.lines.last(), line);
    EXPECT_EQ(rows(w).first(), line);
    // A code of no printable characters still makes one readable line.
    EXPECT_EQ(ProcessCommandLine(0, 0x1F, 9),
              "Process Command with ID 0 (....) on index 9 in handle 1F.");
}

TEST_F(Triggers, CommandsDispatchByCodeAndAnswerWhetherHandled)
{
    struct Case {
        const char *code;
        bool viewPageSetUp;
        bool handled;
        const char *started;
        bool dockPageSetUp, dockPrintDialog, preferences, website;
    };
    // Dock commands ignore ViewPageSetUp: "Test" with it true still starts "quick", and "Tes1"
    // with it false starts "dialogs" by setting DockPageSetUpPref. "Tes7" and the lower-case
    // "test" match nothing, so matching is by exact code.
    const Case cases[] = {
        {"Test", true, true, "quick", false, false, false, false},
        {"Tes1", false, true, "dialogs", true, false, false, false},
        {"Tes2", true, true, "dialogs", false, true, false, false},
        {"Tes3", false, true, "none", false, false, true, false},
        {"Tes4", false, true, "none", false, false, false, true},
        {"Tes7", false, false, "none", false, false, false, false},
        {"test", false, false, "none", false, false, false, false},
    };
    MainWindow &w = MainWindow::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The reset keeps preferences set by an earlier case from leaking into this one.
        Module1::reset();
        Module1::ViewPageSetUp = c.viewPageSetUp;
        // URLs are cleared so only a website opened by this case is seen.
        fx().framework.urls.clear();
        const quint32 handle = fx().dock.open();
        EXPECT_EQ(w.aevents->ProcessCommand(0, code(c.code), handle, 1), c.handled);
        EXPECT_EQ(started(), c.started);
        EXPECT_EQ(Module1::DockPageSetUpPref, c.dockPageSetUp);
        EXPECT_EQ(Module1::DockPrintDialogPref, c.dockPrintDialog);
        EXPECT_EQ(Module1::ViewPageSetUp, c.viewPageSetUp);
        EXPECT_EQ(PreferencesWindow::exists() && PreferencesWindow::instance().isVisible(),
                  c.preferences);
        EXPECT_EQ(fx().framework.urls, c.website ? QStringList{kMakerWebsite} : QStringList{});
        // Abandoning the print and closing Preferences leave the next case with no started print
        // and no visible window.
        Tapsel::instance().AbandonPrint();
        if (PreferencesWindow::exists())
            PreferencesWindow::instance().close();
    }
}

TEST_F(Triggers, CommandBeforeAnyDockMenuIsLoggedAndNotActedOn)
{
    MainWindow &w = MainWindow::instance();
    // No Dock menu has been opened, so neither handle 0 nor 7 is acted on. Both calls return
    // false, yet each still writes its log line.
    EXPECT_FALSE(w.aevents->ProcessCommand(0, code("Tes1"), 0, 2));
    EXPECT_FALSE(w.aevents->ProcessCommand(0, code("Test"), 7, 1));
    EXPECT_EQ(fx().log.lines,
              QStringList({"Process Command with ID 54657331 (Tes1) on index 2 in handle 0.",
                           "Process Command with ID 54657374 (Test) on index 1 in handle 7."}));
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    EXPECT_EQ(started(), "none");
}

TEST_F(Triggers, CodesPackFirstCharacterHighAndBack)
{
    // The first character lands in the highest byte, and each value converts back to the same
    // text.
    const QList<QPair<QString, quint32>> codes = {
        {"Test", 0x54657374u}, {"Tes1", 0x54657331u}, {"Tes4", 0x54657334u},
        {"????", 0x3F3F3F3Fu}, {"aevt", 0x61657674u},
    };
    for (const auto &[text, value] : codes) {
        EXPECT_EQ(OSTypeFromStringMBS(text), value) << text.toStdString();
        EXPECT_EQ(StringFromOSTypeMBS(value), text);
    }
}

TEST_F(Triggers, EventLogShowsNewestFirstAndCopiesToTheDiagnosticLog)
{
    MainWindow &w = MainWindow::instance();
    EXPECT_EQ(w.windowTitle(), "Dock Menu Events");
    EXPECT_FALSE(w.isVisible());
    // A new window shows only its listening line, which the diagnostic log never receives.
    EXPECT_EQ(rows(w), QStringList{"Listening for events..."});
    EXPECT_EQ(fx().dock.listener, w.aevents);
    fx().dock.open();
    Util::Write(QStringLiteral("second"));
    // The window lists the newest line first, while the diagnostic log keeps oldest first.
    EXPECT_EQ(rows(w), QStringList({"second", "Create Dock Tile Menu", "Listening for events..."}));
    EXPECT_EQ(fx().log.lines, QStringList({"Create Dock Tile Menu", "second"}));
    // With the window closed the line still reaches the diagnostic log, and the Dock forgets
    // the listener.
    w.close();
    // Running deferred deletes lets the closed window's objects go away, after which the Dock
    // holds no listener.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fx().dock.listener, nullptr);
    Util::Write(QStringLiteral("third"));
    // Util::Write still reaches the diagnostic log after the window is gone.
    EXPECT_EQ(fx().log.lines.last(), "third");
}
