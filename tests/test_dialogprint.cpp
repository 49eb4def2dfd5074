// The multiple-copies "No Stamp" command through the in-memory platform: which dialogs the
// four flags choose, what each outcome of the last timer leaves, and the clipboard back.
#include "platform/styledtextfield.h"
#include "platform/wastefield.h"
#include "printing/messages.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "support/outcome.h"
#include "support/rows.h"

#include <QPushButton>

using fakes::FakeDesktop;
using platform::ClipboardContents;

// Each test starts with one program in front whose selection is copied at once, a clipboard
// holding three formats, and the palette singleton.
class DialogPrint : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The front program answers the copy at once, so no test has to wait for it.
        fx().desktop.apps["Mousepad"] = {
            QStringLiteral("Selected words"), {}, FakeDesktop::CopyMode::AtOnce};
        fx().desktop.front = QStringLiteral("Mousepad");
        // The user's clipboard is preset so every test can check that it comes back exactly.
        fx().clipboard.data = userClipboard();
        palette = &Tapsel::instance();
    }
    // The whole command, timers fired rather than waited for.
    void run()
    {
        // Clicking arms this command's first timer. The quick print's first timer must stay idle.
        palette->PMPrintMultpleCopiesNoStamp->click();
        ASSERT_EQ(palette->PrintMultipleCopiesNoStampTimer1->Mode(), 1);
        EXPECT_EQ(palette->PrintNoStampTimer1->Mode(), 0); // its own timers, not the quick ones
        // Timers are fired directly rather than waited for. The second timer is armed only on some
        // outcomes, so it is fired only when its mode is 1.
        palette->PrintMultipleCopiesNoStampTimer1->fire();
        if (palette->PrintMultipleCopiesNoStampTimer2->Mode() == 1)
            palette->PrintMultipleCopiesNoStampTimer2->fire();
    }
    // Two of the three formats are binary with embedded zero bytes. The explicit lengths keep the
    // bytes a C-string constructor would stop at, so a restore that cuts binary data fails the
    // comparisons.
    static ClipboardContents userClipboard()
    {
        return {{"text/plain", "user text\n"},
                {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)},
                {"application/x-private", QByteArray("\0\1\2", 3)}};
    }
    // Maps a 4-bit row to the four flags: 8, 4, 2 and 1 set DockPageSetUpPref, ViewPageSetUp,
    // DockPrintDialogPref and ViewPrinterDialog. For example, row 10 sets both Dock flags and
    // neither View flag.
    static void setFlags(int bits)
    {
        Module1::DockPageSetUpPref = bits & 8;
        Module1::ViewPageSetUp = bits & 4;
        Module1::DockPrintDialogPref = bits & 2;
        Module1::ViewPrinterDialog = bits & 1;
    }
    Tapsel *palette = nullptr;
};

// The row is the four flags as bits: DockPageSetUpPref, ViewPageSetUp, DockPrintDialogPref,
// ViewPrinterDialog.
class DialogsChosen : public DialogPrint, public testing::WithParamInterface<int> {};

// Rows 0 to 15 cover every combination of the four flags.
TEST_P(DialogsChosen, ForTheFourFlags)
{
    const int bits = GetParam();
    const bool dockPageSetUp = bits & 8, viewPageSetUp = bits & 4, dockPrintDialog = bits & 2;
    setFlags(bits);
    // Every combination not asking for Page Setup gets the Print dialog alone, also
    // the one asking for no dialog at all.
    const bool pageSetUp = dockPageSetUp || (viewPageSetUp && !dockPrintDialog);
    run();
    // Page Setup shows when DockPageSetUpPref is set, or when ViewPageSetUp is set and
    // DockPrintDialogPref does not override it. Row 12 gives both dialogs, while rows 6 and 0 each
    // give the Print dialog alone.
    EXPECT_EQ(fx().print.pageSetupDialogs, pageSetUp ? 1 : 0);
    EXPECT_EQ(fx().print.printDialogs, 1);
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.printedText(), "Selected words");
    EXPECT_TRUE(fx().print.jobs[0].throughDialog);
    EXPECT_EQ(fx().print.jobs[0].withSetup, pageSetUp);
    // With Page Setup the page is 612 by 792 less 36 and 48, giving a column 528 wide and 708
    // high; without it, the fixed page gives 492 by 672.
    EXPECT_EQ(fx().print.jobs[0].columnWidth, pageSetUp ? 612 - 36 - 48 : 492);
    EXPECT_EQ(fx().print.jobs[0].pages[0][0].height, pageSetUp ? 792 - 36 - 48 : 672);
    // Both Dock flags are one-shot and are cleared by the print.
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    EXPECT_FALSE(Module1::DockPrintDialogPref);
    // The preferences are only read.
    EXPECT_EQ(Module1::ViewPageSetUp, viewPageSetUp);
    EXPECT_EQ(Module1::ViewPrinterDialog, bool(bits & 1));
}

// Each row is named by the flags it sets, "NoFlag" for none.
INSTANTIATE_TEST_SUITE_P(EveryCombination, DialogsChosen, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int> &info) {
                             // Builds a test name from the set flags in bit order; row 9 gives
                             // "DockPageSetUpPrefViewPrinterDialog". Row 0 would give an empty
                             // name, which the test framework does not accept, hence "NoFlag".
                             const int bits = info.param;
                             std::string name;
                             if (bits & 8)
                                 name += "DockPageSetUpPref";
                             if (bits & 4)
                                 name += "ViewPageSetUp";
                             if (bits & 2)
                                 name += "DockPrintDialogPref";
                             if (bits & 1)
                                 name += "ViewPrinterDialog";
                             return name.empty() ? std::string("NoFlag") : name;
                         });

// With only ViewPageSetUp set, the run sends four key events to the front program and brings the
// palette forward only after the clipboard is restored. It shows Page Setup before Print and ends
// by giving the front back, leaving the palette hidden, its save field empty and the second timer
// idle.
TEST_F(DialogPrint, PrintsInOrderThenGivesClipboardAndFrontBack)
{
    Module1::ViewPageSetUp = true;
    // The journal is cleared so entry positions belong to this run alone.
    fx().journal.clear();
    run();
    EXPECT_EQ(Module1::FrontMostApp, "Mousepad");
    EXPECT_EQ(fx().desktop.keys, QStringList({"cmd-down", "C/8-down", "C/8-up", "cmd-up"}));
    const QStringList &j = fx().journal;
    // The clipboard comes back as soon as the copy is read, Tapsel comes forward before any
    // dialog, and after the print the front goes back to the editor.
    const auto at = [&](const char *entry) { return j.indexOf(QLatin1String(entry)); };
    // indexOf yields -1 for an absent entry, so the restore entry must exist before the ordering
    // checks use its position.
    ASSERT_GE(at("clipboard:setContents"), 0);
    EXPECT_LT(at("clipboard:setContents"), at("BringProcessFront"));
    EXPECT_LT(at("BringProcessFront"), at("dialog:pageSetup"));
    EXPECT_LT(at("dialog:pageSetup"), at("dialog:print"));
    EXPECT_EQ(j.last(), "SetProcessWithCreatorFront:Mousepad");
    EXPECT_EQ(fx().desktop.front, "Mousepad");
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    EXPECT_EQ(fx().framework.beeps, 0);
    EXPECT_TRUE(palette->isHidden());
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->Text().isEmpty());
    EXPECT_EQ(palette->PrintMultipleCopiesNoStampTimer2->Mode(), 0);
}

// One cancellation row: whether each dialog is accepted, and the expected column width, where 0
// means no job.
struct CancelCase {
    const char *name;
    bool acceptSetup, acceptPrint;
    int column; // 0: nothing printed
};
// Lets the test framework show a row by its name.
void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }

class CancelledDialogs : public DialogPrint, public testing::WithParamInterface<CancelCase> {};

// With DockPageSetUpPref set, both dialogs are asked for. The Print dialog shows once whatever
// Page Setup answered, no message appears, the Dock flag is cleared, and the clipboard and front
// come back.
TEST_P(CancelledDialogs, PrintOrNotAndRestore)
{
    const CancelCase &c = GetParam();
    Module1::DockPageSetUpPref = true;
    fx().print.acceptPageSetup = c.acceptSetup;
    fx().print.acceptPrint = c.acceptPrint;
    run();
    EXPECT_EQ(fx().print.printDialogs, 1);
    EXPECT_EQ(fx().print.jobs.size(), c.column ? 1 : 0);
    if (c.column) {
        // A cancelled Page Setup still prints, on the fixed page's 492 column rather than the 528
        // a set-up page gives.
        EXPECT_EQ(fx().print.jobs[0].columnWidth, c.column);
    }
    EXPECT_TRUE(fx().framework.messages.isEmpty());
    EXPECT_FALSE(Module1::DockPageSetUpPref);
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    EXPECT_EQ(fx().desktop.front, "Mousepad");
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, CancelledDialogs,
    testing::Values(CancelCase{"page setup cancelled: the Print dialog follows, fixed page", false,
                               true, 492},
                    CancelCase{"print cancelled after page setup", true, false, 0},
                    CancelCase{"both cancelled", false, false, 0}),
    RowName());

// Cancelling the Print dialog when it was asked for alone prints nothing and shows no Page Setup.
// It still clears the flag and restores the clipboard and front.
TEST_F(DialogPrint, PrintDialogAloneCancelledPrintsNothingAndStillRestores)
{
    Module1::DockPrintDialogPref = true;
    fx().print.acceptPrint = false;
    run();
    EXPECT_EQ(fx().print.pageSetupDialogs, 0);
    EXPECT_TRUE(fx().print.jobs.isEmpty());
    EXPECT_FALSE(Module1::DockPrintDialogPref);
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    EXPECT_EQ(fx().desktop.front, "Mousepad");
}

// A second run counts a second page setup, so each run builds its own.
TEST_F(DialogPrint, EveryRunStartsFromAFreshPageSetup)
{
    Module1::ViewPageSetUp = true;
    run();
    // The new selection keeps the second run from being refused as the same material.
    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Other words");
    run();
    EXPECT_EQ(fx().print.jobs.size(), 2);
    EXPECT_EQ(fx().print.pageSetups, 2);
}

class DialogPrintOutcome : public DialogPrint, public testing::WithParamInterface<Outcome> {};

// The Dock's choice is kept on warnings, and the clipboard always comes back.
TEST_P(DialogPrintOutcome, OfTimerTwo)
{
    // The row's arrange step runs before the clipboard snapshot, because some rows clear the
    // clipboard and the check compares against what the row left.
    const Outcome &o = GetParam();
    o.arrange(fx());
    const ClipboardContents before = fx().clipboard.data;
    Module1::DockPrintDialogPref = true;
    fx().journal.clear();
    palette->show(); // to see whether the command hides it
    run();
    // A warning is exactly one message with one beep; a print produces neither.
    EXPECT_EQ(fx().framework.messages,
              o.message.isEmpty() ? QStringList() : QStringList{o.message});
    EXPECT_EQ(fx().framework.beeps, o.message.isEmpty() ? 0 : 1);
    EXPECT_EQ(fx().print.jobs.size(), o.printed ? 1 : 0);
    EXPECT_EQ(fx().journal.contains("SetProcessWithCreatorFront:Mousepad"), o.frontGivenBack);
    EXPECT_EQ(fx().desktop.front, o.frontAfter);
    EXPECT_EQ(palette->isHidden(), o.paletteHidden);
    // The Dock's one-shot choice is spent only by a print.
    EXPECT_EQ(Module1::DockPrintDialogPref, !o.printed);
    EXPECT_EQ(fx().clipboard.data, before);
    // The same-material refusal also leaves "1" in the palette's last-job field.
    if (o.message == Messages::kSameMaterialTryAgain) {
        EXPECT_EQ(palette->SaveLastJobWASTEfield->Text(), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    InTheirOrder, DialogPrintOutcome,
    testing::Values(
        Outcome{"nothing copied",
                [](fakes::FakePlatform &f) { f.desktop.apps["Mousepad"].selection.clear(); },
                Messages::kNoTextSelected, false, true, true, "Mousepad"},
        Outcome{"same material, letter case aside",
                [](fakes::FakePlatform &) { Module1::SaveOldText = "SELECTED words"; },
                Messages::kSameMaterialTryAgain, false, true, false, "Mousepad"},
        Outcome{"no text: a picture was copied",
                [](fakes::FakePlatform &f) {
                    // The selection is emptied and the copy offers only an image format, so there
                    // is still no text.
                    f.desktop.apps["Mousepad"].selection.clear();
                    f.desktop.apps["Mousepad"].extra = {{"image/png", "png"}};
                },
                Messages::kNoTextSelected, false, false, true, "Tapsel"},
        Outcome{"no text on a clipboard that held nothing, and nothing copied",
                [](fakes::FakePlatform &f) {
                    // Both the clipboard and the selection are empty, so the copy yields nothing
                    // at all.
                    f.clipboard.data.clear();
                    f.desktop.apps["Mousepad"].selection.clear();
                },
                Messages::kNoTextSelected, false, false, true, "Tapsel"},
        Outcome{"printed", [](fakes::FakePlatform &) {}, QString(), true, true, false, "Mousepad"}),
    RowName());

// A warning leaves DockPrintDialogPref set, so the next successful run still takes it over
// ViewPageSetUp, shows no Page Setup and spends it. The run after that falls back to ViewPageSetUp
// and shows Page Setup.
TEST_F(DialogPrint, OverrideLeftByAWarningServesTheNextRun)
{
    Module1::ViewPageSetUp = true;
    Module1::DockPrintDialogPref = true;
    fx().desktop.apps["Mousepad"].selection.clear();
    run(); // nothing copied: a warning, the override stays
    ASSERT_TRUE(Module1::DockPrintDialogPref);
    // A new selection avoids the same-material refusal.
    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Now selected");
    run();
    EXPECT_EQ(fx().print.pageSetupDialogs, 0);
    EXPECT_EQ(fx().print.printedText(), "Now selected");
    EXPECT_FALSE(Module1::DockPrintDialogPref);
    // Spent: the preference asks for both dialogs again.
    fx().desktop.apps["Mousepad"].selection = QStringLiteral("Third");
    run();
    // The count is cumulative over the three runs, so 1 means only the third run showed Page
    // Setup.
    EXPECT_EQ(fx().print.pageSetupDialogs, 1);
}

// With the palette's own program in front, the command stops with kNotActive and never arms the
// second timer. No dialog shows, DockPageSetUpPref stays set and the clipboard is untouched.
TEST_F(DialogPrint, TapselInFrontRefusesWithoutTimerTwo)
{
    Module1::DockPageSetUpPref = true;
    fx().desktop.front = "Tapsel";
    run();
    EXPECT_EQ(fx().framework.messages, QStringList{Messages::kNotActive});
    EXPECT_EQ(palette->PrintMultipleCopiesNoStampTimer2->Mode(), 0);
    EXPECT_EQ(fx().print.printDialogs, 0);
    EXPECT_TRUE(Module1::DockPageSetUpPref);
    EXPECT_EQ(fx().clipboard.data, userClipboard());
}
