// What Tapsel tells the desktop: the notification after every print, a long print's progress
// with its Cancel, "Notify After Printing", and printing the last document again.
#include "common/module1.h"
#include "platform/blocklayout.h"
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "prefs/notifypreference.h"
#include "printing/printnotice.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "support/rows.h"
#include "triggers/dockevents.h"
#include "triggers/palettelink.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

using fakes::FakeNotifications;

namespace {

QString lines(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l.append(QStringLiteral("line %1").arg(i));
    return l.join(QChar('\r'));
}

} // namespace

class Notify : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The clipboard starts with the user's own text so tests can check it is never left
        // holding the copy.
        fx().desktop.frontWithSelection(QStringLiteral("Mousepad"),
                                        QStringLiteral("Selected words"));
        fx().clipboard.setPlain(QStringLiteral("the user's own clipboard"));
        palette = &Tapsel::instance();
        // The print clock is replaced by nowMs so progress timing depends only on what the test
        // advances. The old clock is kept for TearDown because PrintClockMs outlives the test.
        savedClock_ = PrintClockMs;
        PrintClockMs = [this] { return nowMs; };
    }
    void TearDown() override
    {
        PrintClockMs = savedClock_;
        PlatformTest::TearDown();
    }
    // The quick print, timers fired rather than waited for.
    void quickPrint()
    {
        // Clicking arms the quick print's first timer; the second is fired only if the first armed
        // it.
        palette->PMPrintOneCopyNoStamp->click();
        palette->PrintNoStampTimer1->fire();
        if (palette->PrintNoStampTimer2->Mode() == 1)
            palette->PrintNoStampTimer2->fire();
    }
    // Every page takes this long on the test's clock.
    void pagesTake(qint64 ms)
    {
        // Each yield the print makes advances the test clock by ms and lets the fake desktop act,
        // which is how a page comes to take ms.
        fx().framework.onYield = [this, ms] {
            nowMs += ms;
            fx().desktop.tick();
        };
    }
    // Collects the summaries of every notification shown so far, in order.
    QStringList summaries()
    {
        QStringList s;
        for (const FakeNotifications::Shown &n : fx().notifications.shown)
            s.append(n.summary);
        return s;
    }
    Tapsel *palette = nullptr;
    qint64 nowMs = 0;

private:
    std::function<qint64()> savedClock_;
};

// One after-print row: how to arrange the fakes, the expected summary and body, and how many jobs
// reach the fake print system.
struct AfterPrintRow {
    const char *name;
    std::function<void(fakes::FakePlatform &)> arrange;
    const char *summary; // "" for no notification
    const char *body;
    int jobs;
};

class AfterPrint : public Notify, public ::testing::WithParamInterface<AfterPrintRow> {};

// A quick print gives at most one notification. When there is one, it carries the row's summary
// and body and offers no action.
TEST_P(AfterPrint, SaysWhatPrintedWhereOrWhyNothingDid)
{
    const AfterPrintRow &row = GetParam();
    row.arrange(fx());
    quickPrint();
    EXPECT_EQ(fx().print.jobs.size(), row.jobs);
    const QString summary = QString::fromUtf8(row.summary);
    if (summary.isEmpty()) {
        EXPECT_TRUE(fx().notifications.shown.isEmpty()) << summaries().join('|').toStdString();
    } else {
        ASSERT_EQ(fx().notifications.shown.size(), 1) << summaries().join('|').toStdString();
        EXPECT_EQ(fx().notifications.shown[0].summary, summary);
        EXPECT_EQ(fx().notifications.shown[0].body, QString::fromUtf8(row.body));
        EXPECT_TRUE(fx().notifications.shown[0].actions.isEmpty());
    }
    // A notification never replaces a message box, nor holds the user's clipboard.
    EXPECT_EQ(fx().clipboard.text(), "the user's own clipboard");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AfterPrint,
    ::testing::Values(
        AfterPrintRow{"one page", [](fakes::FakePlatform &) {}, "Printed 1 page on Office Laser",
                      "CUPS job 100", 1},
        AfterPrintRow{"three pages",
                      [](fakes::FakePlatform &f) {
                          f.desktop.apps["Mousepad"].selection = lines(3);
                          f.print.lineHeight = 700; // one line a page
                      },
                      "Printed 3 pages on Office Laser", "CUPS job 100", 1},
        AfterPrintRow{"a queue without description",
                      [](fakes::FakePlatform &f) { f.print.printerName = "pdf"; },
                      "Printed 1 page on pdf", "CUPS job 100", 1},
        AfterPrintRow{"no printer", [](fakes::FakePlatform &f) { f.print.noPrinter = true; },
                      "Nothing printed", "No printer is set up.", 0},
        AfterPrintRow{
            "PRINTER names no printer",
            [](fakes::FakePlatform &f) {
                // With no printer and a reason set, the body is that reason word for word rather
                // than the generic one.
                f.print.noPrinter = true;
                f.print.whyNoPrinterIs = "The printer \"Nowhere\" named by PRINTER does not exist.";
            },
            "Nothing printed", "The printer \"Nowhere\" named by PRINTER does not exist.", 0},
        AfterPrintRow{"the queue refuses the job",
                      [](fakes::FakePlatform &f) { f.print.refusal = "Printer is stopped"; },
                      "Nothing printed", "Office Laser refused the job: Printer is stopped", 1},
        AfterPrintRow{"the clipboard's owner does not answer",
                      [](fakes::FakePlatform &f) {
                          // The clipboard's owner never answers and nothing is selected, which
                          // gets its own reason. A plain empty selection gets only the message
                          // box.
                          f.desktop.apps["Mousepad"].selection.clear();
                          f.clipboard.silentOwner = true;
                      },
                      "Nothing printed", "The program with the selection did not answer.", 0},
        AfterPrintRow{"nothing selected is the message box's alone",
                      [](fakes::FakePlatform &f) { f.desktop.apps["Mousepad"].selection.clear(); },
                      "", "", 0},
        AfterPrintRow{"turned off",
                      [](fakes::FakePlatform &) { Module1::NotifyAfterPrinting = false; }, "", "",
                      1},
        AfterPrintRow{"no notification service",
                      [](fakes::FakePlatform &f) { f.notifications.service = false; }, "", "", 1}),
    RowName());

// A print through the Print dialog and the stamped print each notify, and a cancelled Print dialog
// notifies nothing, leaving two notices and two jobs.
TEST_F(Notify, EveryPrintPathNotifiesAndACancelledDialogDoesNot)
{
    // Through the Print dialog: accepted, then cancelled.
    Module1::ViewPrinterDialog = true;
    auto dialogPrint = [this] {
        palette->PMPrintMultpleCopiesNoStamp->click();
        palette->PrintMultipleCopiesNoStampTimer1->fire();
        palette->PrintMultipleCopiesNoStampTimer2->fire();
    };
    dialogPrint();
    fx().print.acceptPrint = false;
    // A new selection keeps the second dialog run from being refused as the same material.
    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Other words");
    dialogPrint();
    // The stamped print.
    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Stamped words");
    // The stamped print finishes within the click, with no timers to fire.
    palette->PMPrintOneCopy->click();
    EXPECT_EQ(summaries(),
              QStringList({"Printed 1 page on Office Laser", "Printed 1 page on Office Laser"}));
    EXPECT_EQ(fx().print.jobs.size(), 2);
}

// A chosen printer that no longer exists gets its own notice first; the print still goes out and
// the outcome notice follows.
TEST_F(Notify, AChosenPrinterThatHasGoneIsNamedAndThePrintGoesOn)
{
    fx().print.chosenGone = QStringLiteral("lab");
    palette->PMPrintOneCopy->click();
    EXPECT_EQ(summaries(),
              QStringList({"Printer \"lab\" not found", "Printed 1 page on Office Laser"}));
    EXPECT_EQ(fx().print.jobs.size(), 1);
}

TEST_F(Notify, ALongPrintShowsItsProgressInPlaceAndEndsWithTheOutcome)
{
    // Forty lines, one per page, each page taking 100 ms on the test clock.
    fx().desktop.apps["Mousepad"].selection = lines(40);
    fx().print.lineHeight = 700;
    pagesTake(100);
    quickPrint();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.jobs[0].pages.size(), 40);
    const auto &shown = fx().notifications.shown;
    // Progress waits out the first second. After ten pages the clock reads 1000 ms, so the first
    // notice names page 11; besides a second progress notice, the outcome makes at least three.
    ASSERT_GE(shown.size(), 3);
    // Quiet for the first second, then at most every quarter second.
    EXPECT_EQ(shown[0].summary, "Printing page 11 of 40");
    EXPECT_EQ(shown[0].replaces, 0u);
    // After that, notices come at most every 250 ms. The next one needs 1250 ms, first passed
    // after thirteen pages at 1300 ms, so it names page 14.
    EXPECT_EQ(shown[1].summary, "Printing page 14 of 40");
    // The first notice replaces nothing. Every later one, the outcome included, replaces it and
    // keeps its id, so one notification updates in place.
    for (qsizetype i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].replaces, shown[0].id) << i;
        EXPECT_EQ(shown[i].id, shown[0].id);
    }
    // Every notice before the outcome offers cancel as an action key and label pair.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i)
        EXPECT_EQ(shown[i].actions, QStringList({"cancel", "Cancel"}));
    EXPECT_EQ(shown.last().summary, "Printed 40 pages on Office Laser");
    EXPECT_TRUE(shown.last().actions.isEmpty());
    // The tray's line says the same, and is gone once the print is.
    ASSERT_FALSE(fx().dock.statuses.isEmpty());
    // The tray line's first status is the first progress notice, and it is emptied once the print
    // ends.
    EXPECT_EQ(fx().dock.statuses.first(), "Printing page 11 of 40");
    EXPECT_EQ(fx().dock.status, "");
    EXPECT_EQ(fx().clipboard.text(), "the user's own clipboard");
}

TEST_F(Notify, AShortPrintShowsNoProgressAndAServiceWithoutActionsNoCancel)
{
    // Five pages take 500 ms, inside the quiet second, so only the outcome shows and the tray gets
    // no status.
    fx().desktop.apps["Mousepad"].selection = lines(5);
    fx().print.lineHeight = 700;
    pagesTake(100);
    quickPrint();
    EXPECT_EQ(summaries(), QStringList({"Printed 5 pages on Office Laser"}));
    EXPECT_TRUE(fx().dock.statuses.isEmpty());

    fx().notifications.shown.clear();
    // A service without actions still gets progress for a 20-page print of 2000 ms, but no Cancel.
    // The new selection avoids the same-material refusal.
    fx().notifications.actions = false;
    fx().desktop.apps["Mousepad"].selection = lines(20);
    quickPrint();
    ASSERT_GE(fx().notifications.shown.size(), 2);
    for (const FakeNotifications::Shown &n : fx().notifications.shown)
        EXPECT_TRUE(n.actions.isEmpty()) << n.summary.toStdString();
}

TEST_F(Notify, CancelStopsAtOnceSendsNothingAndTheClipboardIsBack)
{
    fx().desktop.apps["Mousepad"].selection = lines(40);
    fx().print.lineHeight = 700;
    pagesTake(100);
    // The hook cancels when the page 14 notice appears. The job is marked aborted, the last notice
    // "Print cancelled" replaces the progress one, and the tray line is cleared.
    fx().notifications.onNotify = [this](const FakeNotifications::Shown &n) {
        if (n.summary == "Printing page 14 of 40")
            fx().notifications.invoke(Notices::kCancelAction);
    };
    quickPrint();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_TRUE(fx().print.jobs[0].aborted);
    int drawn = 0;
    for (const auto &page : fx().print.jobs[0].pages)
        drawn += int(page.size());
    // Fourteen drawn lines at one per page means the page being announced is still drawn and none
    // after it.
    EXPECT_EQ(drawn, 14);
    EXPECT_EQ(summaries().last(), "Print cancelled");
    EXPECT_EQ(fx().notifications.shown.last().replaces, fx().notifications.shown[0].id);
    EXPECT_EQ(fx().dock.status, "");
    EXPECT_EQ(fx().clipboard.text(), "the user's own clipboard");
    // Nothing printed, nothing to print again; another notification's action is not ours.
    EXPECT_FALSE(Module1::LastPrinted);
    // The hook is removed so it does not cancel the next print.
    fx().notifications.onNotify = nullptr;
    fx().desktop.apps["Mousepad"].selection = lines(3);
    quickPrint();
    // Cancel invoked after that print has finished leaves the job intact and LastPrinted set.
    fx().notifications.invoke(Notices::kCancelAction);
    EXPECT_FALSE(fx().print.jobs.last().aborted);
    EXPECT_TRUE(Module1::LastPrinted);
}

TEST_F(Notify, PreferenceIsOnUnlessItsFileSaysOffAndTheTrayItemFollows)
{
    // The preference is on unless the file says false, matched without regard to case or a
    // trailing newline. A missing file, an empty one or other text leaves it on, and each time the
    // tray item's check matches.
    const QString path = fx().files.resolve(Prefs::kNotifyFile);
    struct Case {
        const char *content; // nullptr: no file
        bool on;
    };
    const Case cases[] = {{nullptr, true},        {"NotifyTrue\n", true}, {"NotifyFalse\n", false},
                          {"notifyfalse", false}, {"garbage\n", true},    {"", true}};
    QAction *item = Prefs::NotifyAfterPrintingAction(palette);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // Each case starts with no file and its folder present, so only the row's content is read.
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
            f.write(c.content);
        }
        Prefs::LoadNotifyPreference();
        EXPECT_EQ(Module1::NotifyAfterPrinting, c.on);
        EXPECT_EQ(item->isChecked(), c.on);
    }
    // The tray's item turns it off and writes the file; the next start reads it.
    Module1::NotifyAfterPrinting = true;
    // Triggering a checked, checkable action unchecks it, which turns the preference off and
    // writes "NotifyFalse\n" to the file.
    item->setChecked(true);
    item->trigger();
    EXPECT_FALSE(Module1::NotifyAfterPrinting);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "NotifyFalse\n");
    // The preference is set on first so that only the file can turn it off on load.
    Module1::NotifyAfterPrinting = true;
    Prefs::LoadNotifyPreference();
    EXPECT_FALSE(Module1::NotifyAfterPrinting);
    // Setting the preference directly also moves the tray item's check.
    Prefs::SetNotifyAfterPrinting(true);
    EXPECT_TRUE(item->isChecked());
}

TEST_F(Notify, PrintAgainSendsTheLastDocumentWithoutTouchingClipboardOrFront)
{
    // Print Again sends the last print's kept document without copying, sending keys, touching the
    // clipboard or changing the front program. Before any print its menu item is disabled and the
    // command does nothing.
    MyCarbonApplicationEventsMBS dock;
    auto againEnabled = [&dock] {
        // The dock menu is rebuilt on each call, then searched by item text, with items indexed
        // from 1 to count.
        dock.ApplicationGetDockTileMenu();
        for (int i = 1; i <= dock.dockmenu->count(); ++i)
            if (dock.dockmenu->itemText(i) == "Print Again")
                return dock.dockmenu->itemEnabled(i);
        ADD_FAILURE() << "no Print Again item";
        return false;
    };
    // Nothing printed yet: the item is there but disabled, and the command does nothing.
    EXPECT_FALSE(againEnabled());
    paletteLink().printAgain();
    EXPECT_TRUE(fx().print.jobs.isEmpty());

    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Stamped words");
    palette->PMPrintOneCopy->click(); // a print with the stamp after the selection
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_TRUE(againEnabled());
    const QString printed = fx().print.printedText(0);
    // The printed text starts with the selection, with the stamp following it.
    EXPECT_TRUE(printed.startsWith("Stamped words")) << printed.toStdString();

    // The clipboard and front are changed, and the keys and journal cleared, so any use of them by
    // Print Again would show.
    fx().clipboard.setPlain(QStringLiteral("something else"));
    fx().desktop.front = QStringLiteral("Gedit");
    fx().desktop.keys.clear();
    fx().journal.clear();
    paletteLink().printAgain();
    ASSERT_EQ(fx().print.jobs.size(), 2);
    EXPECT_EQ(fx().print.printedText(1), printed);
    EXPECT_EQ(fx().clipboard.text(), "something else");
    EXPECT_TRUE(fx().desktop.keys.isEmpty());
    EXPECT_EQ(fx().desktop.front, "Gedit");
    EXPECT_FALSE(fx().journal.join(' ').contains("clipboard:"))
        << fx().journal.join(' ').toStdString();
    EXPECT_EQ(fx().notifications.shown.last().summary, "Printed 1 page on Office Laser");

    // The document kept is a copy: later work in the palette's fields does not change it.
    palette->EditField1->setText(QStringLiteral("scratch"));
    // Editing the palette's field after the print does not change what Print Again sends, so the
    // kept document is separate from the field.
    paletteLink().printAgain();
    EXPECT_EQ(fx().print.printedText(2), printed);
}

TEST_F(Notify, PrintAgainLaysTheDocumentOutAsTheCopyDid)
{
    // Reads the list marker stored on a paragraph's block format.
    auto markerOf = [this](int paragraph) {
        return palette->EditField1->document()
            ->findBlockByNumber(paragraph)
            .blockFormat()
            .property(platform::kListMarkerProperty)
            .toString();
    };
    // The program offers plain text with CR breaks, plus an HTML version in which the last two
    // paragraphs are ordered list items.
    fx().desktop.apps["Mousepad"] = {QStringLiteral("Steps\rBuy\rBoard"),
                                     {{"text/html", "<p>Steps</p><ol><li>Buy<li>Board</ol>"}}};
    quickPrint();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    // The quick print lays the HTML list out with numbered markers on paragraphs 1 and 2.
    EXPECT_EQ(markerOf(1), "1.");
    EXPECT_EQ(markerOf(2), "2.");
    ASSERT_TRUE(Module1::LastPrinted);
    const platform::BlockLayout laidOut = Module1::LastPrinted->layout;
    EXPECT_EQ(laidOut.paragraphs.size(), 2);

    palette->EditField1->setText(QStringLiteral("scratch\rwork\rhere"));
    paletteLink().printAgain();
    ASSERT_EQ(fx().print.jobs.size(), 2);
    // After the field is overwritten, Print Again restores the field's layout to the kept one,
    // markers included.
    EXPECT_EQ(palette->EditField1->blockLayout(), laidOut);
    EXPECT_EQ(markerOf(2), "2.");
}

// Preview goes through the quick print's timers, and the clipboard is already restored when the
// preview window opens. Closing the window prints nothing and notifies nothing.
TEST_F(Notify, PreviewShowsTheQuickPrintsPagesWithTheClipboardBackAndPrintsOnlyWhenAsked)
{
    fx().print.lineHeight = 700; // one line a page
    fx().clipboard.data = {{"text/plain", "the user's own clipboard"}, {"image/png", "png"}};
    const platform::ClipboardContents userClipboard = fx().clipboard.data;
    platform::ClipboardContents atPreview;
    // The hook snapshots the clipboard at the moment the preview dialog appears.
    fx().print.onDialog = [&](const QString &which) {
        if (which == "preview")
            atPreview = fx().clipboard.data;
    };
    auto preview = [this](const QString &selection) {
        fx().desktop.apps["Mousepad"].selection = selection;
        paletteLink().previewSelection();
        palette->PrintNoStampTimer1->fire();
        if (palette->PrintNoStampTimer2->Mode() == 1)
            palette->PrintNoStampTimer2->fire();
    };
    // Closed: the pages were shown, nothing printed.
    preview(lines(3));
    // The preview itself counts as a job, flagged preview, with three pages.
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_TRUE(fx().print.jobs[0].preview);
    EXPECT_EQ(fx().print.previewPages, 3);
    EXPECT_EQ(atPreview, userClipboard);
    EXPECT_EQ(fx().clipboard.data, userClipboard);
    EXPECT_TRUE(fx().notifications.shown.isEmpty());
    // Print chosen: the same pages again, on the fixed page, as a quick print sends them.
    fx().print.acceptPreview = true;
    // Choosing Print in the preview sends a second, real job with the same text and pages on the
    // fixed 492 column, and only that job notifies.
    preview(lines(4));
    ASSERT_EQ(fx().print.jobs.size(), 3);
    EXPECT_TRUE(fx().print.jobs[1].preview);
    EXPECT_FALSE(fx().print.jobs[2].preview);
    EXPECT_EQ(fx().print.printedText(2), fx().print.printedText(1));
    EXPECT_EQ(fx().print.jobs[2].pages.size(), fx().print.jobs[1].pages.size());
    EXPECT_EQ(fx().print.jobs[2].columnWidth, 492);
    EXPECT_EQ(summaries(), QStringList({"Printed 4 pages on Office Laser"}));
    // The quick print's refusals: the same selection again is the same material.
    atPreview.clear();
    // The same four lines again are refused as the same material: one message, no new job, and the
    // clipboard restored.
    preview(lines(4));
    EXPECT_EQ(fx().print.jobs.size(), 3);
    EXPECT_EQ(fx().framework.messages.size(), 1);
    EXPECT_EQ(fx().clipboard.data, userClipboard);
    // Without a printer: no window, and the reason.
    fx().print.noPrinter = true;
    // Without a printer no preview opens and no job is added, and the notice says nothing printed.
    preview(lines(5));
    EXPECT_EQ(fx().print.jobs.size(), 3);
    EXPECT_EQ(summaries().last(), "Nothing printed");
}
