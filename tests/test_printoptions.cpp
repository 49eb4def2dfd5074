// Where and how a print comes out: the destination's order, the printer's preference file, the
// page header, the stamped and note prints that give the clipboard back, and the Options menu.
#include "notes/addnotewindow.h"
#include "platform/printerchoice.h"
#include "prefs/optionsmenu.h"
#include "prefs/preferencefiles.h"
#include "printing/pageheader.h"
#include "shell/tapsel.h"
#include "support/capturefixture.h"
#include "triggers/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <unistd.h>

using fakes::FakeDesktop;
using platform::ChooseDestination;
using platform::PrinterWorld;

// Tests of how prints are routed and shaped: ChooseDestination is run over a table of PrinterWorld
// cases, DialogChoices through an encode/decode round trip and damaged lines, and the printer
// preference file through the PrinterFile fixture, which writes, reads and symlinks that file
// directly. The PrintOptions tests press the palette's print commands against capture fakes (front
// app and its selection, clipboard, print jobs, messages) and inspect the recorded jobs. Loops
// reuse one fixture, so each round first resets the fakes it later reads, such as jobs, log lines
// and the clipboard. PrintTo lets gtest show QString values as quoted text in failure output.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Name of the fake front application; the page header test expects it as every header's left text.
const QString kApp = QStringLiteral("Mousepad");

// The rows fix the order LPDEST, then PRINTER, then the saved choice, then lpoptions, then the
// system default, then the first queue. An unknown instance falls back to its base queue, and a
// PRINTER of "lp" is skipped. LPDEST or PRINTER naming no queue refuses to print rather than
// falling back. A saved choice that has gone falls to the next source and sets chosenGone. An
// lpoptions default that has gone falls through with no flag.
TEST(PrinterOrder, LpFirstThenTheChoiceThenTheDefaults)
{
    struct Case {
        const char *name;
        PrinterWorld world;
        QString queue;
        bool refused;
        bool chosenGone;
    };
    const QStringList queues{"office", "lab", "lab/duplex", "home"};
    // Argument order is LPDEST, PRINTER, saved choice, lpoptions, system default; every world
    // shares the same four queues, one of which is an instance.
    const auto w = [&](QString lpdest, QString printer, QString chosen, QString lpoptions,
                       QString system) {
        return PrinterWorld{lpdest, printer, chosen, lpoptions, system, queues};
    };
    const QList<Case> cases = {
        {"nothing set: the first queue", w("", "", "", "", ""), "office", false, false},
        {"the system default", w("", "", "", "", "home"), "home", false, false},
        {"lpoptions before the system default", w("", "", "", "lab", "home"), "lab", false, false},
        {"the choice before lpoptions", w("", "", "home", "lab", "office"), "home", false, false},
        {"PRINTER before the choice", w("", "lab", "home", "", ""), "lab", false, false},
        {"LPDEST before PRINTER", w("home", "lab", "office", "", ""), "home", false, false},
        {"PRINTER lp is passed over", w("", "lp", "home", "", ""), "home", false, false},
        {"an instance", w("lab/duplex", "", "", "", ""), "lab/duplex", false, false},
        // CUPS ignores the letter case of destination names.
        {"PRINTER in other letters", w("", "LAB", "home", "", ""), "lab", false, false},
        {"LPDEST's instance in other letters", w("Lab/Duplex", "", "", "", ""), "lab/duplex", false,
         false},
        {"an unknown instance of a queue", w("", "", "home/x", "", ""), "home", false, false},
        {"LPDEST names no queue: nothing", w("gone", "", "home", "", ""), "", true, false},
        {"PRINTER names no queue: nothing", w("", "gone", "home", "", ""), "", true, false},
        {"a chosen queue that has gone: the next", w("", "", "gone", "lab", ""), "lab", false,
         true},
        {"gone and no default: the first", w("", "", "gone", "", ""), "office", false, true},
        {"a default that has gone", w("", "", "", "gone", "home"), "home", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Destination d = ChooseDestination(c.world);
        EXPECT_EQ(d.queue, c.queue);
        // The refusal is a message string; a non-empty one means nothing is printed.
        EXPECT_EQ(!d.refusal.isEmpty(), c.refused);
        EXPECT_EQ(d.chosenGone, c.chosenGone);
    }
    // With no queues in the world, even a saved choice yields no queue.
    PrinterWorld none;
    none.chosen = "home";
    EXPECT_TRUE(ChooseDestination(none).queue.isEmpty()) << "no printer at all";
    // The exact refusal text for PRINTER naming a missing queue, which the user sees.
    EXPECT_EQ(ChooseDestination(w("", "gone", "", "", "")).refusal,
              "The printer \"gone\" named by PRINTER does not exist: nothing printed.");
}

// Four variants (all fields, print fields only, page fields only, default-constructed) must each
// encode to a single line and decode back equal. The damaged lines then show the decoder judging
// the print part and the page part separately: a bad print field drops only hasPrint, a bad paper
// or margin drops only hasPage.
TEST(DialogChoices, KeptOnOneLineAndReadBackSafely)
{
    platform::DialogChoices both;
    // The ';' and '=' here make sure a printer name cannot break the line's field structure; the
    // encoded line carries it as lab%3Bx%3D1.
    both.printer = "lab;x=1"; // a queue's name may hold what separates the fields
    both.copies = 2;
    both.duplex = 2;
    both.pagesPerSheet = 4;
    both.colorMode = 0;
    both.paper = QSizeF(595.28, 841.89);
    both.orientation = 1;
    both.margins = QMarginsF(36, 30.5, 36, 72);
    // printOnly clears paper, orientation and margins; pageOnly resets copies, duplex, pages per
    // sheet and colour mode.
    platform::DialogChoices printOnly = both;
    printOnly.paper = QSizeF();
    printOnly.orientation = 0;
    printOnly.margins = QMarginsF();
    platform::DialogChoices pageOnly = both;
    pageOnly.copies = 0;
    pageOnly.duplex = 0;
    pageOnly.pagesPerSheet = 1;
    pageOnly.colorMode = 1;
    for (const auto &c : {both, printOnly, pageOnly, platform::DialogChoices()}) {
        const QString line = platform::EncodeDialogChoices(c);
        EXPECT_FALSE(line.contains('\n'));
        EXPECT_EQ(platform::DecodeDialogChoices(line), c) << line.toStdString();
    }
    struct Case {
        const char *name;
        QString line;
        bool print, page;
    };
    // The damaged cases edit this line by text replacement, relying on fields written as key=value
    // with percent-encoded values (',' as %2C). If the encoding changes, a replace that finds
    // nothing leaves the line whole and the case tests nothing.
    const QString good = platform::EncodeDialogChoices(both);
    const QList<Case> cases = {
        {"whole", good, true, true},
        {"garbage", "\x01\x02 ;;==;", false, false},
        {"empty", "", false, false},
        {"copies out of range", QString(good).replace("copies=2", "copies=0"), false, true},
        {"duplex not a number", QString(good).replace("duplex=2", "duplex=x"), false, true},
        {"a missing margin", QString(good).replace("margins=36%2C30.5%2C36%2C72", "margins=1%2C2"),
         true, false},
        {"a page of no size", QString(good).replace("paper=595.28%2C841.89", "paper=0%2C0"), true,
         false},
        {"a huge page", QString(good).replace("paper=595.28%2C841.89", "paper=1e300%2C9"), true,
         false},
        {"a printer that is no queue's name", QString(good).replace("lab%3Bx%3D1", "a%20b"), false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::DialogChoices d = platform::DecodeDialogChoices(c.line);
        EXPECT_EQ(d.hasPrint(), c.print);
        EXPECT_EQ(d.hasPage(), c.page);
    }
}

// Fixture working on the printer preference file at the path the capture fixture's file layout
// resolves for Prefs::kPrinterFile.
class PrinterFile : public PlatformTest {
protected:
    QString path() { return fx().files.resolve(Prefs::kPrinterFile); }
    // Creates the parent folder first, then truncates, so each write fully replaces the file.
    void write(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const QString &file = {})
    {
        QFile f(file.isEmpty() ? path() : file);
        // "<missing>" marks a file that could not be opened, distinct from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The printer file is a link to a file beside it holding content; that file's path.
    QString linkToFile(const QByteArray &content)
    {
        // Writing a placeholder creates the folder; the placeholder is then removed so the link
        // can take its name.
        write("x"); // the folder
        const QString target = QFileInfo(path()).absolutePath() + "/target";
        QFile t(target);
        EXPECT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(content);
        t.close();
        QFile::remove(path());
        // POSIX symlink returns 0 on success; the link points at target by absolute path.
        EXPECT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path()).constData()),
            0);
        return target;
    }
};

// Each row is checked twice: Prefs::ChosenPrinter reads the file directly, and LoadPrintOptions
// must hand the same value to the print fake. "System Default", an empty file and a symlink all
// mean no choice without a log line. Unreadable content (control bytes, a space, over-long) also
// gives no choice but logs. A queue that does not exist is still returned, so ChooseDestination
// can report it as gone.
TEST_F(PrinterFile, Rows)
{
    struct Case {
        const char *name;
        QByteArray content; // "<missing>", "<link>" to a file naming "lab"
        QString chosen;
        bool logged;
    };
    const QList<Case> cases = {
        {"missing", "<missing>", "", false},
        {"a queue", "lab\n", "lab", false},
        {"a queue that does not exist (kept for the order to pass over)", "gone\n", "gone", false},
        {"an instance", "lab/duplex\n", "lab/duplex", false},
        {"the system default", "System Default\n", "", false},
        {"empty", "", "", false},
        {"a symbolic link is not followed", "<link>", "", false},
        {"garbage", QByteArray("\x01\xff lab #?\n", 10), "", true},
        {"a space inside", "my printer\n", "", true},
        {"too long", QByteArray(200, 'x'), "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed every round so a row never sees the previous row's file or link.
        QFile::remove(path());
        fx().log.lines.clear();
        if (c.content == "<link>")
            linkToFile("lab\n");
        else if (c.content != "<missing>") {
            // The empty-content row takes this branch and writes a zero-length file.
            write(c.content);
        }
        EXPECT_EQ(Prefs::ChosenPrinter(), c.chosen);
        EXPECT_EQ(!fx().log.lines.isEmpty(), c.logged);
        Prefs::LoadPrintOptions();
        EXPECT_EQ(fx().print.chosenPrinter(), c.chosen);
    }
}

// A choice is written as its name plus a newline and passed to the print fake at once. Choosing no
// printer writes "System Default" and replaces the link with a regular file, leaving the file it
// pointed at unchanged.
TEST_F(PrinterFile, AChoiceIsWrittenWholeAndReplacesALinkWithoutFollowingIt)
{
    ASSERT_TRUE(Prefs::ChoosePrinter("lab"));
    EXPECT_EQ(read(), "lab\n");
    EXPECT_EQ(fx().print.chosenPrinter(), "lab");
    const QString target = linkToFile("untouched\n");
    ASSERT_TRUE(Prefs::ChoosePrinter(QString()));
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(read(), "System Default\n");
    EXPECT_EQ(fx().print.chosenPrinter(), "");
    EXPECT_EQ(read(target), "untouched\n");
}

// The header is off with no saved setting. Clearing Module1::PageHeader in memory before reloading
// proves the true value came from the file.
TEST_F(PrinterFile, PageHeaderIsOffUntilTurnedOnAndKept)
{
    Prefs::LoadPrintOptions();
    EXPECT_FALSE(Module1::PageHeader);
    ASSERT_TRUE(Prefs::SetPageHeader(true));
    Module1::PageHeader = false;
    Prefs::LoadPrintOptions();
    EXPECT_TRUE(Module1::PageHeader);
    ASSERT_TRUE(Prefs::SetPageHeader(false));
    Prefs::LoadPrintOptions();
    EXPECT_FALSE(Module1::PageHeader);
}

// Expected texts show the layout: "System Default" first, then each printer by description, with
// "(default)" for the one whose third field is true and the queue name added where two share a
// description. Checked items get " *" in the collected list, separators are skipped, and an
// action's data holds its queue name.
TEST_F(PrinterFile, OptionsMenuListsThePrintersAndChoosesOne)
{
    fx().print.printerList = {
        {"office", "Office Laser", true}, {"lab", "Colour", false}, {"lab2", "Colour", false}};
    Prefs::ChoosePrinter("lab2");
    OptionsMenu menu({});
    menu.RebuildPrinterMenu();
    QStringList texts;
    QAction *lab = nullptr;
    for (QAction *a : menu.PrinterMenu->actions()) {
        if (a->isSeparator())
            continue;
        texts.append(a->text() + (a->isChecked() ? " *" : ""));
        if (a->data().toString() == "lab")
            lab = a;
    }
    EXPECT_EQ(texts, QStringList({"System Default", "Office Laser (default)", "Colour (lab)",
                                  "Colour (lab2) *"}));
    ASSERT_NE(lab, nullptr);
    // Triggering the item must both update the print fake and write the file.
    lab->trigger();
    EXPECT_EQ(fx().print.chosenPrinter(), "lab");
    EXPECT_EQ(read(), "lab\n");
    // A chosen printer that has gone stays chosen, and shows as such.
    Prefs::ChoosePrinter("gone");
    menu.RebuildPrinterMenu();
    EXPECT_EQ(menu.PrinterMenu->actions().last()->text(), "gone (not available)");
    EXPECT_TRUE(menu.PrinterMenu->actions().last()->isChecked());
    // Assumes the header starts off in this fixture, so one trigger turns it on.
    menu.PageHeaderItem->trigger();
    EXPECT_TRUE(Module1::PageHeader);
}

class PrintOptions : public CaptureTest {};

// Seventy lines joined with '\r' fill more than one page either way. Without a header, pages have
// no headers and the text starts at y=36. With one, each page gets the app name on the left, "page
// N of M" on the right and a non-empty middle, and the text block moves down and shrinks by
// kPageHeaderHeight.
TEST_F(PrintOptions, PageHeaderNumbersEveryPageAndHidesNoLine)
{
    QStringList lines;
    for (int i = 1; i <= 70; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    const QString selection = lines.join('\r');
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "header" : "none");
        Module1::PageHeader = on;
        fx().print.jobs.clear();
        // Reset every round because this command leaves the copied selection on the clipboard.
        fx().clipboard.setPlain("old");
        fx().desktop.apps[kApp] = {selection, {}, FakeDesktop::CopyMode::AtOnce};
        fx().desktop.front = kApp;
        Tapsel::instance().PMPrintOneCopy->click();
        ASSERT_EQ(fx().print.jobs.size(), 1);
        const auto &job = fx().print.jobs[0];
        // Every line of the selection printed, whatever the header took.
        for (const QString &l : lines)
            EXPECT_TRUE(fx().print.printedText().split('\r').contains(l)) << l.toStdString();
        const int pages = int(job.pages.size());
        if (!on) {
            EXPECT_TRUE(job.headers.isEmpty());
            EXPECT_EQ(job.pages[0][0].y, 36);
            continue;
        }
        // 672 points less the header hold 32 lines of 20 points: three pages.
        ASSERT_EQ(pages, 3);
        ASSERT_EQ(job.headers.size(), pages);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(job.headers[p].left, kApp);
            EXPECT_EQ(job.headers[p].right, PageNumberText(p + 1, pages));
            EXPECT_FALSE(job.headers[p].middle.isEmpty());
            EXPECT_EQ(job.pages[p][0].y, 36 + kPageHeaderHeight);
            EXPECT_EQ(job.pages[p][0].height, 672 - kPageHeaderHeight);
        }
    }
    EXPECT_EQ(PageNumberText(1, 3), "page 1 of 3");
}

// A page chosen in a dialog sets the quick print's column width and page height, 84 points less
// than the chosen size on each axis: 756 - 84 = 672 wide and 576 - 84 = 492 high. With no chosen
// page the fixed sizes, 492 wide and 672 high, match a 576 by 756 page with the same 84 taken off.
TEST_F(PrintOptions, APageChosenInADialogIsThePageOfTheQuickPrint)
{
    fx().clipboard.setPlain("old");
    fx().desktop.apps[kApp] = {"Landscape", {}, FakeDesktop::CopyMode::AtOnce};
    fx().desktop.front = kApp;
    fx().print.chosenPage = QSize(756, 576); // letter, landscape, within half-inch margins
    Tapsel::instance().PMPrintOneCopy->click();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.jobs[0].columnWidth, 756 - 84);
    EXPECT_EQ(fx().print.jobs[0].pages[0][0].height, 576 - 84);
    // Until the user chooses, the fixed page.
    fx().print.chosenPage = QSize();
    fx().print.jobs.clear();
    fx().clipboard.setPlain("old");
    Tapsel::instance().PMPrintOneCopy->click();
    ASSERT_EQ(fx().print.jobs.size(), 1);
    EXPECT_EQ(fx().print.jobs[0].columnWidth, 492);
    EXPECT_EQ(fx().print.jobs[0].pages[0][0].height, 672);
}

// LoadPrintOptions must install the onDialogChoices callback; calling it saves the choices and the
// printer. Clearing both from the print fake and reloading proves they come back from their files.
TEST_F(PrintOptions, DialogChoicesAreKeptInTheirFileAndReadAtStart)
{
    Prefs::LoadPrintOptions();
    EXPECT_EQ(fx().print.dialogChoices(), platform::DialogChoices());
    ASSERT_TRUE(fx().print.onDialogChoices);
    platform::DialogChoices c;
    c.printer = "lab";
    c.copies = 2;
    c.paper = QSizeF(612, 792);
    c.orientation = 1;
    // Set by hand because the fake does not change the chosen printer when choices arrive.
    fx().print.setChosenPrinter("lab"); // as the Print dialog does when the user switches
    fx().print.onDialogChoices(c);
    EXPECT_EQ(Prefs::ChosenPrinter(), "lab");
    fx().print.setDialogChoices({});
    fx().print.setChosenPrinter({});
    Prefs::LoadPrintOptions();
    EXPECT_EQ(fx().print.dialogChoices(), c);
    EXPECT_EQ(fx().print.chosenPrinter(), "lab");
}

// Three routes (palette stamp, note print, tray stamp), each with and without a selection. The
// clipboard holds plain text plus an image/png entry, and both must be back afterwards. With
// nothing selected the app never copies, so no job is made and exactly one message is shown.
TEST_F(PrintOptions, StampedAndNotePrintsStartedSoGiveTheClipboardBack)
{
    enum class Way { Stamp, Note, TrayStamp };
    for (const Way way : {Way::Stamp, Way::Note, Way::TrayStamp}) {
        for (const bool nothingSelected : {false, true}) {
            SCOPED_TRACE(std::string(way == Way::Note ? "note" : "stamp") +
                         (nothingSelected ? " / nothing selected" : ""));
            fx().print.jobs.clear();
            fx().framework.messages.clear();
            fx().clipboard.data.clear();
            fx().clipboard.setPlain("the user's");
            fx().clipboard.add("image/png", "PNG");
            fx().desktop.apps[kApp] = {nothingSelected ? "" : "Selected",
                                       {},
                                       nothingSelected ? FakeDesktop::CopyMode::Never
                                                       : FakeDesktop::CopyMode::AtOnce};
            fx().desktop.front = kApp;
            Tapsel &palette = Tapsel::instance();
            if (way == Way::Stamp) {
                palette.PrintKeepingClipboard(palette.PMPrintOneCopy);
            } else if (way == Way::TrayStamp) {
                MainWindow::instance();
                fx().dock.open();
                EXPECT_TRUE(fx().dock.choose(8)); // "Print with Date Stamp"
            } else {
                palette.PrintKeepingClipboard(palette.PrintOneCopyWNote);
                AddNoteWindow &w = AddNoteWindow::instance();
                w.EditField3->setPlainText("a note");
                fx().desktop.front = kApp;
                w.AddNoteButton->onMouseDown(0, 0);
            }
            EXPECT_EQ(fx().print.jobs.size(), nothingSelected ? 0 : 1);
            if (!nothingSelected)
                EXPECT_TRUE(fx().print.printedText().startsWith("Selected"));
            else
                EXPECT_EQ(fx().framework.messages.size(), 1);
            EXPECT_EQ(fx().clipboard.text(), "the user's");
            EXPECT_EQ(fx().clipboard.value("image/png"), "PNG");
            // Flushes objects queued with deleteLater so the next round starts without them.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The palette's own button leaves the copy on the clipboard, as it always did.
    fx().clipboard.setPlain("the user's");
    fx().desktop.apps[kApp] = {"Selected", {}, FakeDesktop::CopyMode::AtOnce};
    Tapsel::instance().PMPrintOneCopy->click();
    EXPECT_EQ(fx().clipboard.text(), "Selected");
}

} // namespace
