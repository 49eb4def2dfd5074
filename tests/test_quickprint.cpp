// The one-copy "No Stamp" command and the page loop, through the in-memory platform.
#include "notes/addnotewindow.h"
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "printing/capture.h"
#include "printing/messages.h"
#include "printing/printoutput.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "support/outcome.h"
#include "support/rows.h"

#include <QPushButton>
#include <QTextCursor>

using fakes::FakeDesktop;
using platform::ClipboardContents;

namespace {

// Expected text for the rows whose copy brings no text: the nothing-selected message with two
// carriage returns after it. It is compared whole against the recorded messages, so both returns
// must match.
const QString kNoSelection = Messages::kNothingSelected + QStringLiteral("\r\r");

} // namespace

// Fixture for the quick-print command. The fake front app's selection is "Selected words" and is
// copied as soon as the keystroke arrives. The tests keep a pointer to the palette singleton and
// drive its buttons and timers by hand.
class QuickPrint : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // CopyMode::AtOnce puts the copy on the clipboard as the keystroke is sent. Tests that
        // must act between the keystroke and the read switch this entry to Late and call
        // deliverPendingCopy themselves.
        fx().desktop.apps["Mousepad"] = {
            QStringLiteral("Selected words"), {}, FakeDesktop::CopyMode::AtOnce};
        fx().desktop.front = QStringLiteral("Mousepad");
        palette = &Tapsel::instance();
    }
    // The whole command, timers fired rather than waited for.
    void run()
    {
        // A failed ASSERT here returns only from run(), not from the calling test, so the test's
        // own checks still run against whatever state the command was left in.
        palette->PMPrintOneCopyNoStamp->click();
        // The click must arm timer one. Firing it sends the copy and, unless the run ended there
        // as in a refusal, arms timer two, which is fired only when armed.
        ASSERT_EQ(palette->PrintNoStampTimer1->Mode(), 1);
        palette->PrintNoStampTimer1->fire();
        if (palette->PrintNoStampTimer2->Mode() == 1)
            palette->PrintNoStampTimer2->fire();
    }
    ClipboardContents userClipboard()
    {
        // The user's clipboard has four formats, two of them binary with zero bytes inside. The
        // explicit sizes 16 and 3 keep those bytes, where a bare char pointer would stop at the
        // first zero. Equality with this value fails if any format is lost or cut short on the way
        // back.
        return {{"text/plain", "user text\n"},
                {"text/html", "<b>user</b> text"},
                {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)},
                {"application/x-private", QByteArray("\0\1\2", 3)}};
    }
    Tapsel *palette = nullptr;
};

// Late copy mode splits the command into visible stages: click, timer one sends the keystroke, the
// copy is delivered, then timer two reads, prints and hands everything back.
TEST_F(QuickPrint, PrintsTheCopyAtOnceAndGivesEveryFormatBack)
{
    fx().clipboard.data = userClipboard();
    fx().desktop.apps["Mousepad"].mode = FakeDesktop::CopyMode::Late;
    palette->PMPrintOneCopyNoStamp->click();
    // Because the clipboard is emptied before the keystroke, whatever timer two reads can only
    // have come from the copy.
    EXPECT_EQ(fx().clipboard.text(), ""); // put aside, emptied
    // Timer one is armed with a period of 1000 but fired at once here, so only its effect is
    // tested, not the wait.
    EXPECT_EQ(palette->PrintNoStampTimer1->Period(), 1000);
    palette->PrintNoStampTimer1->fire();
    EXPECT_EQ(Module1::FrontMostApp, "Mousepad");
    // The copy keystroke, in this exact order: command down, the "C/8" key down and up, command
    // up.
    EXPECT_EQ(fx().desktop.keys, QStringList({"cmd-down", "C/8-down", "C/8-up", "cmd-up"}));
    ASSERT_EQ(palette->PrintNoStampTimer2->Mode(), 1);
    // Only here does the copy reach the clipboard, after the keystroke and before timer two reads
    // it.
    fx().desktop.deliverPendingCopy();
    palette->PrintNoStampTimer2->fire();

    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.printedText(), "Selected words");
    // 492 matches the column the geometry test below gets with Page Setup cancelled.
    EXPECT_EQ(fx().print.jobs[0].columnWidth, 492);
    EXPECT_EQ(palette->EditField1->text(), "Selected words");
    // After the print the user's four formats are back, with no beep and the same front app. Both
    // timers are disarmed and the put-aside field is empty again.
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    EXPECT_EQ(fx().framework.beeps, 0);
    EXPECT_EQ(fx().desktop.front, "Mousepad");
    EXPECT_EQ(palette->PrintNoStampTimer1->Mode(), 0);
    EXPECT_EQ(palette->PrintNoStampTimer2->Mode(), 0);
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->Text().isEmpty());
}

TEST_F(QuickPrint, CopiedStylesPrintAndTheBlockAddsNoText)
{
    namespace styl = platform::styl;
    // A bold 18-point HTML form of the selection comes with the copy. The edit field keeps the
    // plain text and carries those styles.
    fx().desktop.apps["Mousepad"].extra = {
        {"text/html", "<b style=\"font-size: 18pt\">Selected words</b>"}};
    run();
    EXPECT_EQ(palette->EditField1->text(), "Selected words");
    QTextCursor at(palette->EditField1->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, so position 2
    // checks the second character, inside the styled run.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontPointSize(), 18);
    EXPECT_TRUE(at.charFormat().font().bold());
    // The empty block's run sits at the end of the text and covers nothing.
    const auto runs = styl::decode(palette->EditField1->styl(), 14);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].start, 14);
}

// Parameterised on Outcome rows. Each row's arrange step shapes the fixture before one run, and
// its fields give the expected message, print count and front app.
class QuickPrintOutcome : public QuickPrint, public testing::WithParamInterface<Outcome> {};

TEST_P(QuickPrintOutcome, OfTimerTwo)
{
    const Outcome &o = GetParam();
    fx().clipboard.data = userClipboard();
    o.arrange(fx());
    // The journal is cleared after arrange, so only entries made by run() itself are checked
    // below.
    fx().journal.clear();
    run();
    EXPECT_EQ(fx().framework.messages,
              o.message.isEmpty() ? QStringList() : QStringList{o.message});
    // A non-empty expected message means exactly one message and one beep; an empty one means none
    // of either.
    EXPECT_EQ(fx().framework.beeps, o.message.isEmpty() ? 0 : 1);
    EXPECT_EQ(fx().print.jobs.size(), o.printed ? 1 : 0);
    EXPECT_EQ(fx().journal.contains("SetProcessWithCreatorFront:Mousepad"), o.frontGivenBack);
    EXPECT_EQ(fx().desktop.front, o.frontAfter);
    // The user's clipboard comes back on every outcome of timer two.
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    // A same-material refusal writes "1" into the last-job field, the value
    // SameMaterialThenRetryPrints relies on for its retry.
    if (o.message == Messages::kSameMaterialTryAgain) {
        EXPECT_EQ(palette->SaveLastJobWASTEfield->Text(), "1");
    }
}

// In their order of checking.
INSTANTIATE_TEST_SUITE_P(
    InTheirOrder, QuickPrintOutcome,
    testing::Values(Outcome{"nothing copied",
                            [](fakes::FakePlatform &f) {
                                // With an empty selection the copy brings nothing.
                                f.desktop.apps["Mousepad"].selection.clear();
                            },
                            kNoSelection, false, true, true, "Mousepad"},
                    Outcome{"same material, letter case aside",
                            [](fakes::FakePlatform &f) {
                                // The previous text differs from the selection only in letter
                                // case, and the row still expects the same-material refusal, so
                                // that comparison ignores case.
                                Module1::SaveOldText = "SELECTED words";
                                Q_UNUSED(f);
                            },
                            Messages::kSameMaterialTryAgain, false, true, false, "Mousepad"},
                    Outcome{"no text: a picture was copied",
                            [](fakes::FakePlatform &f) {
                                // Only a picture is copied. The row expects the same message as
                                // nothing copied, but Tapsel stays in front afterwards.
                                f.desktop.apps["Mousepad"].selection.clear();
                                f.desktop.apps["Mousepad"].extra = {{"image/png", "png"}};
                            },
                            kNoSelection, false, false, true, "Tapsel"},
                    Outcome{"printed", [](fakes::FakePlatform &) {}, QString(), true, false, false,
                            "Mousepad"}),
    RowName());

TEST_F(QuickPrint, OrderOfStepsInTheWarnings)
{
    fx().desktop.apps["Mousepad"].selection.clear();
    fx().clipboard.data = userClipboard();
    run();
    // Nothing copied: Tapsel to the front, clipboard back, then the beep and the message.
    EXPECT_EQ(fx().journal.mid(fx().journal.indexOf("BringProcessFront")),
              QStringList({"BringProcessFront", "clipboard:setContents", "beep", "message",
                           "SetProcessWithCreatorFront:Mousepad"}));
}

TEST_F(QuickPrint, SameMaterialThenRetryPrints)
{
    // The last job's marker holds the text, as when the copy landed before timer one read it.
    palette->SaveLastJobWASTEfield->setText("Selected words");
    // The copy equals the marker, so this run refuses and replaces the marker with "1".
    run();
    ASSERT_EQ(fx().framework.messages, QStringList{Messages::kSameMaterialTryAgain});
    EXPECT_EQ(palette->SaveLastJobWASTEfield->Text(), "1");
    // Late mode lets timer one read the previous text before the copy arrives.
    fx().desktop.apps["Mousepad"].mode = FakeDesktop::CopyMode::Late;
    palette->PMPrintOneCopyNoStamp->click();
    palette->PrintNoStampTimer1->fire(); // loads "1", which no real selection equals
    EXPECT_EQ(Module1::SaveOldText, "1");
    fx().desktop.deliverPendingCopy();
    palette->PrintNoStampTimer2->fire();
    // "1" differs from "Selected words", so the retry prints.
    EXPECT_EQ(fx().print.jobs.size(), 1);
}

// A copy that lands only after the keystroke (as on Wayland) is still the last job: the same
// selection again gets the message instead of a second print.
TEST_F(QuickPrint, ACopyThatLandsLateIsTheLastJob)
{
    fx().desktop.apps["Mousepad"].mode = FakeDesktop::CopyMode::Late;
    // Two identical presses, with the copy landing late each time. The second copy equals the
    // first print's text, so the result is one job and one message.
    for (int press = 0; press < 2; ++press) {
        palette->PMPrintOneCopyNoStamp->click();
        palette->PrintNoStampTimer1->fire();
        fx().desktop.deliverPendingCopy();
        palette->PrintNoStampTimer2->fire();
    }
    EXPECT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().framework.messages, QStringList{Messages::kSameMaterialTryAgain});
}

// A copy that lands after the timer's second (a loaded desktop, a compositor in between) is
// waited for a little longer, and still prints; a quit during that wait prints nothing and
// says nothing, with the user's clipboard back.
TEST_F(QuickPrint, ACopyLaterThanTheTimerIsWaitedFor)
{
    // Both cases share one fixture, so job counts are taken relative and the previous-text state
    // is reset at the end of each pass. Without that reset, the second pass would see the same
    // selection as the first pass's print and show the same-material message.
    const struct {
        const char *name;
        bool quitWhileWaiting;
        int jobs;
    } cases[] = {{"lands while waited for", false, 1}, {"quit while waiting", true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fx().clipboard.data = userClipboard();
        fx().desktop.apps["Mousepad"].mode = FakeDesktop::CopyMode::Late;
        // lateYields holds the copy back for 50000 yields, past timer two's fire, so the command
        // enters its longer wait, where onWaitYield is called.
        fx().desktop.lateYields = 50000;
        const qsizetype jobsBefore = fx().print.jobs.size();
        fx().framework.messages.clear();
        // The hook captures c by reference and is removed right after run(), so it can't run once
        // this pass is over.
        fx().framework.onWaitYield = [&] {
            if (c.quitWhileWaiting)
                palette->AbandonPrint();
        };
        run();
        fx().framework.onWaitYield = nullptr;
        EXPECT_EQ(fx().print.jobs.size() - jobsBefore, c.jobs);
        EXPECT_TRUE(fx().framework.messages.isEmpty());
        EXPECT_EQ(fx().clipboard.data, userClipboard());
        Module1::SaveOldText.clear();
        palette->SaveLastJobWASTEfield->setText(QString());
    }
}

TEST_F(QuickPrint, TapselInFrontRefusesAndGivesTheClipboardBackBeforeTheMessage)
{
    fx().clipboard.data = userClipboard();
    fx().desktop.front = "Tapsel";
    ClipboardContents duringMessage;
    // Snapshot of the clipboard at the moment the message is shown, to prove it was restored
    // before the message rather than after.
    fx().framework.onMessage = [&](const QString &) { duringMessage = fx().clipboard.data; };
    run();
    EXPECT_EQ(fx().framework.messages, QStringList{Messages::kNotActive});
    // No keystroke is sent and timer two stays disarmed: the refusal ends the run inside timer
    // one.
    EXPECT_TRUE(fx().desktop.keys.isEmpty());
    EXPECT_EQ(palette->PrintNoStampTimer2->Mode(), 0);
    EXPECT_EQ(duringMessage, userClipboard());
    EXPECT_EQ(fx().clipboard.data, userClipboard());
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->contents().isEmpty());
    // The next run starts afresh.
    fx().desktop.front = "Mousepad";
    // A fresh run after the refusal prints and restores, so the refusal left nothing holding the
    // clipboard.
    run();
    EXPECT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().clipboard.data, userClipboard());
}

// One starting clipboard and whether the click puts it aside. Text, pictures, file lists and a
// user's "1" under one or three format names are saved; an empty clipboard and Tapsel's own
// leftover are not.
struct SavingCase {
    const char *name;
    ClipboardContents before;
    bool saved;
    bool tapselWroteIt = false; // the stamped print's same-material refusal left it there
};
void PrintTo(const SavingCase &c, std::ostream *os) { *os << c.name; }

class WhatIsWorthSaving : public QuickPrint, public testing::WithParamInterface<SavingCase> {};

TEST_P(WhatIsWorthSaving, PutAsideOrLeftAlone)
{
    const SavingCase &c = GetParam();
    // Calling the refusal directly leaves on the clipboard what Tapsel writes there, the starting
    // state of the tapselWroteIt rows.
    if (c.tapselWroteIt)
        RefuseEmptyOrSameCopy(CopyCheck::SameMaterial, QString());
    // Only a row with an empty before and tapselWroteIt keeps Tapsel's leftover; every other row
    // replaces the clipboard with before.
    if (!c.before.isEmpty() || !c.tapselWroteIt)
        fx().clipboard.data = c.before;
    const ClipboardContents before = fx().clipboard.data;
    palette->PMPrintOneCopyNoStamp->click();
    // saved must hold exactly when the put-aside field is non-empty and the clipboard no longer
    // equals what it was before the click.
    EXPECT_EQ(!palette->saveoldClipboardWASTEfield->contents().isEmpty(), c.saved);
    EXPECT_EQ(fx().clipboard.data == before, !c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, WhatIsWorthSaving,
    testing::Values(SavingCase{"text", {{"text/plain", "x"}}, true},
                    SavingCase{"the user's 1 alone", {{"text/plain", "1"}}, true},
                    SavingCase{"the user's 1 under its X names",
                               {{"text/plain", "1"}, {"UTF8_STRING", "1"}, {"COMPOUND_TEXT", "1"}},
                               true},
                    SavingCase{"Tapsel's own sentinel", {}, false, true},
                    SavingCase{"a 1 copied after Tapsel's sentinel",
                               {{"text/plain", "1"}, {"UTF8_STRING", "1"}},
                               true,
                               true},
                    SavingCase{"a picture", {{"image/png", "png"}}, true},
                    SavingCase{"a file list", {{"text/uri-list", "file:///tmp/a\r\n"}}, true},
                    SavingCase{"nothing", {}, false}),
    RowName());

enum class Command { Quick, Stamped, Note };

// One print command, a clipboard whose leftOut formats can't be read whole, and an optional
// primary selection. In the rows, the "1" clipboards print. A format over the size limit or
// stalled reads refuse all three commands unless a selection apart is present.
struct CompletenessCase {
    const char *name;
    ClipboardContents before;
    QStringList leftOut; // formats not read whole: a lapsed read, or over the size limit
    bool printed;        // else refused, nothing copied
    Command command = Command::Quick;
    QString selected{}; // what is selected apart from the clipboard; printed instead of a copy
};
void PrintTo(const CompletenessCase &c, std::ostream *os) { *os << c.name; }

class SaveCompleteness : public QuickPrint, public testing::WithParamInterface<CompletenessCase> {};

// The user's clipboard is put aside whole and comes back, or is never taken: never emptied,
// never replaced by the copy. The stamped and note prints that give it back do the same.
TEST_P(SaveCompleteness, ClipboardUntouchedOrRestored)
{
    const CompletenessCase &c = GetParam();
    fx().clipboard.data = c.before;
    fx().clipboard.leftOut = c.leftOut;
    fx().primary.setPlain(c.selected);
    // The primary selection is set in every row, along with an HTML form. With selected empty
    // these are empty text and "<b></b>".
    fx().primary.add("text/html", "<b>" + c.selected.toUtf8() + "</b>");
    switch (c.command) {
    case Command::Quick:
        palette->PMPrintOneCopyNoStamp->click();
        // The timers are fired in order and only when armed; a refusal at click time leaves both
        // disarmed.
        for (platform::Timer *t :
             QList<platform::Timer *>{palette->PrintNoStampTimer1, palette->PrintNoStampTimer2})
            if (t->Mode() == 1)
                t->fire();
        break;
    case Command::Stamped:
        palette->PrintKeepingClipboard(palette->PMPrintOneCopy);
        break;
    case Command::Note:
        palette->PrintKeepingClipboard(palette->PrintOneCopyWNote);
        // The note print continues only when the note window's add button is pressed.
        AddNoteWindow::existing()->AddNoteButton_MouseDown(0, 0);
        break;
    }
    // Every row ends with the clipboard equal to before, whether it was put aside whole and
    // restored or not taken at all.
    EXPECT_EQ(fx().clipboard.data, c.before);
    EXPECT_EQ(fx().print.jobs.size(), c.printed ? 1 : 0);
    if (!c.selected.isEmpty()) {
        EXPECT_TRUE(fx().print.printedText().startsWith(c.selected));
        QTextCursor at(palette->EditField1->document());
        at.setPosition(2);
        EXPECT_TRUE(at.charFormat().font().bold()) << "the selection's own styles";
        // With a separate selection the print uses it, so there is no copy keystroke and no
        // message. The bold at position 2 comes from that selection's HTML form.
        EXPECT_TRUE(fx().desktop.keys.isEmpty()) << "no copy over a clipboard not kept whole";
        EXPECT_TRUE(fx().framework.messages.isEmpty());
    } else if (c.printed) {
        EXPECT_TRUE(fx().print.printedText().startsWith("Selected words"));
        EXPECT_TRUE(fx().framework.messages.isEmpty());
    } else {
        EXPECT_TRUE(fx().desktop.keys.isEmpty());
        // Without one, a clipboard that can't be read whole refuses the print with the
        // owner-silent message. No keystroke is sent and the front app stays in front.
        EXPECT_EQ(fx().framework.messages, QStringList{Messages::kClipboardOwnerSilent});
        EXPECT_EQ(fx().desktop.front, "Mousepad");
    }
    // Every row ends with no run under way and nothing kept in the put-aside field.
    EXPECT_FALSE(palette->printRun().underWay());
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->contents().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, SaveCompleteness,
    testing::Values(CompletenessCase{"1 alone", {{"text/plain", "1"}}, {}, true},
                    CompletenessCase{
                        "1 with HTML", {{"text/plain", "1"}, {"text/html", "<b>1</b>"}}, {}, true},
                    CompletenessCase{"a type over the size limit",
                                     {{"text/plain", "user text"}, {"image/png", "huge"}},
                                     {"image/png"},
                                     false},
                    CompletenessCase{"every read stalled",
                                     {{"text/plain", "user text"}, {"text/html", "<i>user</i>"}},
                                     {"text/plain", "text/html"},
                                     false},
                    CompletenessCase{"stamped print, a type over the size limit",
                                     {{"text/plain", "user text"}, {"image/png", "huge"}},
                                     {"image/png"},
                                     false,
                                     Command::Stamped},
                    CompletenessCase{"stamped print, whole",
                                     {{"text/plain", "user text"}, {"image/png", "png"}},
                                     {},
                                     true,
                                     Command::Stamped},
                    CompletenessCase{"note print, every read stalled",
                                     {{"text/plain", "user text"}, {"text/html", "<i>user</i>"}},
                                     {"text/plain", "text/html"},
                                     false,
                                     Command::Note},
                    CompletenessCase{"every read stalled, a selection apart",
                                     {{"text/plain", "user text"}, {"text/html", "<i>user</i>"}},
                                     {"text/plain", "text/html"},
                                     true,
                                     Command::Quick,
                                     "Highlighted words"},
                    CompletenessCase{"stamped print, a type over the limit, a selection apart",
                                     {{"text/plain", "user text"}, {"image/png", "huge"}},
                                     {"image/png"},
                                     true,
                                     Command::Stamped,
                                     "Highlighted words"},
                    CompletenessCase{"note print, every read stalled, a selection apart",
                                     {{"text/plain", "user text"}, {"text/html", "<i>user</i>"}},
                                     {"text/plain", "text/html"},
                                     true,
                                     Command::Note,
                                     "Highlighted words"}),
    RowName());

TEST_F(QuickPrint, AfterARefusalTheNextRunKeepsOnlyTheClipboardOfItsOwnStart)
{
    fx().clipboard.setPlain("first");
    fx().desktop.front = "Tapsel";
    // The first run is refused and "first" is given back. The second run must save and restore
    // "second", not anything kept from the refused run.
    run(); // refused: "first" is back at once
    EXPECT_EQ(fx().clipboard.text(), "first");
    fx().clipboard.setPlain("second"); // the user copies something new
    fx().desktop.front = "Mousepad";
    run();
    EXPECT_EQ(fx().clipboard.text(), "second");
}

TEST_F(QuickPrint, NoPrinterPrintsNothingSaysNothingAndRestores)
{
    // With no printer the run ends quietly: no job, no message, and the clipboard is back.
    fx().print.noPrinter = true;
    fx().clipboard.data = userClipboard();
    run();
    EXPECT_TRUE(fx().print.jobs.isEmpty());
    EXPECT_TRUE(fx().framework.messages.isEmpty());
    EXPECT_EQ(fx().clipboard.data, userClipboard());
}

TEST_F(QuickPrint, PushingAgainWhileTimerOneIsPendingLosesNothing)
{
    fx().clipboard.data = userClipboard();
    palette->PMPrintOneCopyNoStamp->click();
    // This click arrives while timer one still holds the user's clipboard. It is logged and
    // dropped, so the single print restores the original clipboard.
    palette->PMPrintOneCopyNoStamp->click(); // ignored: the first one holds the clipboard
    EXPECT_EQ(fx().log.lines, QStringList{"Print in progress: request ignored"});
    palette->PrintNoStampTimer1->fire();
    palette->PrintNoStampTimer2->fire();
    EXPECT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().clipboard.data, userClipboard());
}

using PageLoop = PlatformTest;

// Lines joined by carriage returns are printed without dialogs. At 33 lines of 20 points per
// 672-point block, 0, 33 and 99 lines give 0, 1 and 3 blocks.
TEST_F(PageLoop, OneBlockPerPageAndNoEmptyLastPage)
{
    struct Case {
        const char *name;
        int lines;
        int pages;
    };
    // 672 points hold 33 lines of 20 points in the fake layout.
    const QList<Case> cases = {{"empty", 0, 0}, {"one block", 33, 1}, {"three blocks", 99, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::StyledTextField field(QFont("System", 12), nullptr);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines.append(QString::number(i));
        field.setText(lines.join('\r'));
        fx().print.jobs.clear();
        fx().journal.clear();
        PrintDirect(field);
        // A job is recorded and ended even for empty text.
        ASSERT_EQ(fx().print.jobs.size(), 1);
        const auto &job = fx().print.jobs[0];
        int blocks = 0;
        for (const auto &page : job.pages)
            blocks += int(page.size());
        EXPECT_EQ(blocks, c.pages);
        // There is one newPage between consecutive pages; qMax keeps the empty case at 0 rather
        // than -1.
        EXPECT_EQ(fx().journal.count("print:newPage"), qMax(0, c.pages - 1));
        EXPECT_TRUE(job.ended);
        for (const auto &page : job.pages)
            for (const auto &b : page) {
                // Every block sits at (36, 36) with the full 672-point height.
                EXPECT_EQ(b.x, 36);
                EXPECT_EQ(b.y, 36);
                EXPECT_EQ(b.height, 672);
            }
    }
}

// Page Setup, then Print. An accepted setup on a 612 by 792 page gives a 528-point column and
// 708-point height, 36 more each way than the 492 by 672 used when setup is cancelled. A cancelled
// Print dialog prints nothing.
TEST_F(PageLoop, DialogsChooseTheGeometry)
{
    struct Case {
        const char *name;
        bool acceptSetup, acceptPrint;
        int column, height; // 0: nothing printed
    };
    const QList<Case> cases = {
        {"setup accepted on 612 x 792", true, true, 528, 708},
        {"setup cancelled, print accepted", false, true, 492, 672},
        {"print cancelled", true, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::StyledTextField field(QFont("System", 12), nullptr);
        field.setText("text");
        fx().print.jobs.clear();
        fx().print.acceptPageSetup = c.acceptSetup;
        fx().print.acceptPrint = c.acceptPrint;
        const int dialogsBefore = fx().print.printDialogs;
        auto setup = fx().print.newPageSetup();
        PrintThroughDialogs(field, *setup);
        EXPECT_EQ(fx().print.printDialogs,
                  dialogsBefore + 1); // the Print dialog follows either way
        // A zero column marks the row where printing was cancelled.
        if (!c.column) {
            EXPECT_TRUE(fx().print.jobs.isEmpty());
            continue;
        }
        ASSERT_EQ(fx().print.jobs.size(), 1);
        EXPECT_EQ(fx().print.jobs[0].columnWidth, c.column);
        EXPECT_EQ(fx().print.jobs[0].pages[0][0].height, c.height);
        // withSetup is true only when the accepted setup was applied to the job.
        EXPECT_EQ(fx().print.jobs[0].withSetup, c.acceptSetup);
    }
}
