// Requests, a quit and a lost display arriving wherever a print lets the event loop turn: the
// user's clipboard always comes back, and nothing prints but the selection, at most once per
// accepted request.
#include "platform/styledtextfield.h"
#include "platform/timer.h"
#include "platform/wastefield.h"
#include "printing/messages.h"
#include "shell/app.h"
#include "shell/commandevents.h"
#include "shell/commandline.h"
#include "shell/menu.h"
#include "shell/tapsel.h"
#include "support/fixture.h"
#include "support/rows.h"
#include "triggers/mainwindow.h"

#include <QPushButton>

using fakes::FakeDesktop;
using platform::ClipboardContents;

namespace {

// Where the event loop turns inside a print.
enum class Point {
    Save,         // the user's clipboard is read to be put aside
    Claim,        // between the two claims of taking the clipboard to empty it
    BeforeCopy,   // timer 1 pending
    ModifierWait, // Command down waits for the hot key's modifiers
    BeforeRead,   // timer 2 pending
    CountedWait,  // a stamped print's wait for the copy
    Parse,        // the copy read and the user's clipboard back; its rich text not yet parsed
    Merge,        // the merge of the style runs yields
    PageLoop,     // the page loop yields between blocks
    PageSetupDialog,
    PrintDialog,
    RefusalMessage, // "Please click once on the window..." (Tapsel in front)
};

// Label used in row names; "?" covers a value outside the listed enumerators.
const char *name(Point p)
{
    switch (p) {
    case Point::Save:
        return "save";
    case Point::Claim:
        return "claim";
    case Point::BeforeCopy:
        return "before the copy";
    case Point::ModifierWait:
        return "modifier wait";
    case Point::BeforeRead:
        return "before the read";
    case Point::CountedWait:
        return "counted wait";
    case Point::Parse:
        return "parse";
    case Point::Merge:
        return "merge";
    case Point::PageLoop:
        return "page loop";
    case Point::PageSetupDialog:
        return "Page Setup dialog";
    case Point::PrintDialog:
        return "Print dialog";
    case Point::RefusalMessage:
        return "refusal message";
    }
    return "?";
}

// The same four formats as in the quick-print tests. The binary ones are built with explicit sizes
// so their zero bytes survive.
ClipboardContents userClipboard()
{
    return {{"text/plain", "user text\n"},
            {"text/html", "<b>user</b> text"},
            {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)},
            {"application/x-private", QByteArray("\0\1\2", 3)}};
}

// 100 lines: several blocks, so the page loop turns between them.
QString selection()
{
    // The lines are joined by carriage returns, and the printed text is compared exactly against
    // this string.
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines.append(QStringLiteral("Selected line %1").arg(i));
    return lines.join(QChar('\r'));
}

} // namespace

// Fixture that starts the whole app and routes every fake hook to at(), which runs the injected
// event only at the armed point.
class Reentrancy : public PlatformTest {
public: // the tables' lambdas drive the fixture
    using PlatformTest::fx;
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The menu is attached and its handlers bound before Open, and the main window is created
        // before Open too.
        app = std::make_unique<App>();
        app->menu = &Menu::instance();
        app->BindMenuHandlers();
        MainWindow::instance();
        app->Open();
        palette = &Tapsel::instance();
        fx().desktop.apps["Mousepad"] = {selection(), {}, FakeDesktop::CopyMode::AtOnce};
        fx().desktop.front = QStringLiteral("Mousepad");
        fx().clipboard.data = userClipboard();
        // Each hook names the point it stands for; at() discards all but the armed one.
        fx().desktop.onModifierWait = [this] { at(Point::ModifierWait); };
        fx().clipboard.onRead = [this] { at(Point::Save); };
        fx().clipboard.onClaim = [this] { at(Point::Claim); };
        fx().framework.onWaitYield = [this] { at(Point::CountedWait); };
        // Each yield first advances the desktop so a late copy can land. It then names the point
        // from the most advanced stage reached: a printed block means the page loop, text in
        // EditField1 means the merge, and a finished copy with the user's clipboard already back
        // means the parse. The edit field is also filled during the page loop, so checking blocks
        // first keeps those yields from counting as the merge.
        fx().framework.onYield = [this] {
            fx().desktop.tick();
            if (fx().journal.contains("print:block"))
                at(Point::PageLoop);
            else if (!palette->EditField1->text().isEmpty())
                at(Point::Merge);
            else if (fx().journal.contains("copied:Mousepad") &&
                     fx().clipboard.data == userClipboard())
                at(Point::Parse);
        };
        fx().print.onDialog = [this](const QString &which) {
            at(which == "pageSetup" ? Point::PageSetupDialog : Point::PrintDialog);
        };
        // Only the not-active refusal message is a yield point; other messages pass through.
        fx().framework.onMessage = [this](const QString &text) {
            if (text == Messages::kNotActive)
                at(Point::RefusalMessage);
        };
    }
    void TearDown() override
    {
        app.reset();
        PlatformTest::TearDown();
    }

    // The outside event runs once, the first time the print reaches the point.
    void at(Point p)
    {
        // The event is moved out and inject cleared before it runs, so a yield inside the event
        // itself can't run it a second time. reached records that the point was hit.
        if (p != armed || !inject)
            return;
        const auto event = std::move(inject);
        inject = nullptr;
        reached = true;
        event();
    }
    void hotKey() { fx().hotKeys.release(); }
    // Going by the event names below, item 1 prints the selection, 2 opens Page Setup and 3 opens
    // the Print dialog.
    void tray(int item)
    {
        fx().dock.open();
        fx().dock.choose(item);
    }
    // Every armed timer fires, as the event loop would fire them, until none is left.
    void runTimers()
    {
        // Each round visits the copy-stage timers, then the read-stage ones. An armed timer first
        // offers its point to at() and is fired only if still armed, since the event may have
        // ended the run. A round with nothing armed returns; twenty rounds without settling fail
        // the test.
        const QList<platform::Timer *> copyStage = {palette->PrintNoStampTimer1,
                                                    palette->PrintMultipleCopiesNoStampTimer1};
        const QList<platform::Timer *> readStage = {palette->PrintNoStampTimer2,
                                                    palette->PrintMultipleCopiesNoStampTimer2};
        for (int round = 0; round < 20; ++round) {
            bool any = false;
            for (const auto &[stage, point] :
                 {std::pair{copyStage, Point::BeforeCopy}, std::pair{readStage, Point::BeforeRead}})
                for (platform::Timer *t : stage) {
                    if (t->Mode() == 0)
                        continue;
                    any = true;
                    at(point);
                    if (t->Mode() != 0)
                        t->fire();
                }
            if (!any)
                return;
        }
        FAIL() << "the timers kept arming one another";
    }

    std::unique_ptr<App> app;
    Tapsel *palette = nullptr;
    // The defaults arm BeforeCopy with no event, so at() does nothing until a test sets inject.
    Point armed = Point::BeforeCopy;
    std::function<void()> inject;
    bool reached = false;
};

namespace {

// A way to start a print, the points where that print yields, and whether it gives the user's
// clipboard back.
struct Command {
    const char *name;
    std::function<void(Reentrancy &)> start;
    QList<Point> points;
    bool keepsClipboard; // the stamped print leaves its copy there, as it always does
};
const QList<Point> kQuick = {Point::Save,         Point::Claim,      Point::BeforeCopy,
                             Point::ModifierWait, Point::BeforeRead, Point::Parse,
                             Point::Merge,        Point::PageLoop,   Point::RefusalMessage};
// kDialogs adds the Page Setup and Print dialog points between the merge and the page loop.
const QList<Point> kDialogs = {Point::Save,         Point::Claim,           Point::BeforeCopy,
                               Point::ModifierWait, Point::BeforeRead,      Point::Parse,
                               Point::Merge,        Point::PageSetupDialog, Point::PrintDialog,
                               Point::PageLoop,     Point::RefusalMessage};
// The tray's Print Dialog entry lists no Page Setup or refusal point. The stamped print yields at
// four points only.
const QList<Command> kCommands = {
    {"quick print, hot key", [](Reentrancy &t) { t.hotKey(); }, kQuick, true},
    {"quick print, tray", [](Reentrancy &t) { t.tray(1); }, kQuick, true},
    {"print with dialogs, hot key",
     [](Reentrancy &t) {
         // Setting ViewPageSetUp first sends the hot key down the dialog path.
         Module1::ViewPageSetUp = true;
         t.hotKey();
     },
     kDialogs, true},
    {"print with dialogs, tray Page Setup", [](Reentrancy &t) { t.tray(2); }, kDialogs, true},
    {"print with dialogs, tray Print Dialog",
     [](Reentrancy &t) { t.tray(3); },
     {Point::Save, Point::Claim, Point::BeforeCopy, Point::ModifierWait, Point::BeforeRead,
      Point::Parse, Point::Merge, Point::PrintDialog, Point::PageLoop},
     true},
    {"stamped print, its button",
     [](Reentrancy &t) { t.palette->PMPrintOneCopy->click(); },
     {Point::ModifierWait, Point::CountedWait, Point::Merge, Point::PageLoop},
     false},
};
struct Event {
    const char *name;
    std::function<void(Reentrancy &)> run;
    bool request;
};
// request marks events that ask for a print, which must be turned away while one runs. Quit,
// SIGTERM and a lost display are not requests.
const QList<Event> kEvents = {
    {"hot key", [](Reentrancy &t) { t.hotKey(); }, true},
    {"tray Print Your Selection", [](Reentrancy &t) { t.tray(1); }, true},
    {"tray Page Setup", [](Reentrancy &t) { t.tray(2); }, true},
    {"tray Print Dialog", [](Reentrancy &t) { t.tray(3); }, true},
    {"second --print",
     [](Reentrancy &) {
         // The print event is performed only when Refusal returns empty.
         if (commandline::Refusal(QString::fromLatin1(commandline::kPrintEvent)).isEmpty())
             commandline::Perform(QString::fromLatin1(commandline::kPrintEvent));
     },
     true},
    {"quit", [](Reentrancy &t) { t.app->Quit(); }, false},
    {"SIGTERM",
     [](Reentrancy &t) {
         // A SIGTERM goes through as a quit event, and Quit is called directly if that isn't
         // handled.
         if (!t.app->HandleAppleEvent("aevt", "quit"))
             t.app->Quit();
     },
     false},
    {"lost display", [](Reentrancy &t) { t.app->DisplayLost(); }, false},
};

// One command, one point where its print yields, one event arriving there.
struct YieldRow {
    std::string name;
    const Command *command;
    Point point;
    const Event *event;
};
void PrintTo(const YieldRow &r, std::ostream *os) { *os << r.name; }

// Each command is crossed with each of its points and all eight events: 53 points in all, so 424
// rows.
std::vector<YieldRow> yieldRows()
{
    std::vector<YieldRow> rows;
    for (const Command &c : kCommands)
        for (Point point : c.points)
            for (const Event &e : kEvents)
                rows.push_back(
                    {QStringLiteral("%1 / %2 / %3").arg(c.name, name(point), e.name).toStdString(),
                     &c, point, &e});
    return rows;
}

} // namespace

class EveryOutsideEvent : public Reentrancy, public testing::WithParamInterface<YieldRow> {};

TEST_P(EveryOutsideEvent, AtEveryYieldPoint)
{
    const YieldRow &row = GetParam();
    const Command &c = *row.command;
    const Point point = row.point;
    const Event &e = *row.event;
    // The refusal message appears only when Tapsel is in front.
    if (point == Point::RefusalMessage)
        fx().desktop.front = QStringLiteral("Tapsel");
    armed = point;
    // e lives in kEvents for the whole program, so capturing it by reference stays valid.
    inject = [this, &e] { e.run(*this); };
    c.start(*this);
    runTimers();
    // A row whose point is never reached fails here instead of passing with nothing tested.
    ASSERT_TRUE(reached) << "the print never got there";

    const int ignored =
        int(fx().log.lines.count(QStringLiteral("Print in progress: request ignored")));
    // While a print is under way every request is turned away; once refused, the
    // run is over and a new one may start.
    if (e.request && point != Point::RefusalMessage) {
        EXPECT_EQ(ignored, 1);
    }
    // For a request at any point but the refusal: 1 + 1 - 1 = 1, so at most one job. At the
    // refusal point the request isn't ignored, and up to two jobs may print.
    const int accepted = 1 + (e.request ? 1 : 0) - ignored;
    EXPECT_LE(fx().print.jobs.size(), accepted);
    // The stamped print adds its stamp after the selection.
    for (int job = 0; job < fx().print.jobs.size(); ++job) {
        const QString printed = fx().print.printedText(job);
        EXPECT_TRUE(c.keepsClipboard ? printed == selection()
                                     : printed.startsWith(selection() + "\r"))
            << printed.left(200).toStdString();
    }
    // The stamped print leaves the selection on the clipboard; the others give the user's formats
    // back.
    if (c.keepsClipboard) {
        EXPECT_EQ(fx().clipboard.data, userClipboard());
    } else {
        EXPECT_EQ(fx().clipboard.text(), selection());
    }
    // Whatever the event, no run may be left under way or holding a put-aside clipboard.
    EXPECT_FALSE(palette->printRun().underWay());
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->contents().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CommandPointEvent, EveryOutsideEvent, testing::ValuesIn(yieldRows()),
                         [](const testing::TestParamInfo<YieldRow> &info) {
                             return rowName(info.param.name.c_str());
                         });

struct NewerCase {
    const char *name;
    Point point;
    std::function<void(Reentrancy &)> start;
};
void PrintTo(const NewerCase &c, std::ostream *os) { *os << c.name; }

class ANewerClipboard : public Reentrancy, public testing::WithParamInterface<NewerCase> {};

TEST_P(ANewerClipboard, IsKept)
{
    const NewerCase &c = GetParam();
    // A clipboard copied while the print is under way is newer than the saved one. It must stay,
    // not be overwritten by the restore.
    const ClipboardContents newer = {{"text/plain", "copied meanwhile"}, {"image/png", "png"}};
    armed = c.point;
    inject = [this, &newer] { fx().clipboard.data = newer; };
    c.start(*this);
    runTimers();
    ASSERT_TRUE(reached);
    EXPECT_EQ(fx().clipboard.data, newer);
    EXPECT_TRUE(palette->saveoldClipboardWASTEfield->contents().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Points, ANewerClipboard,
    testing::Values(NewerCase{"copied during the Print dialog", Point::PrintDialog,
                              [](Reentrancy &t) { t.tray(3); }},
                    NewerCase{"copied during the Page Setup dialog", Point::PageSetupDialog,
                              [](Reentrancy &t) { t.tray(2); }},
                    NewerCase{"copied before a refused copy", Point::BeforeCopy,
                              [](Reentrancy &t) {
                                  // With Tapsel in front the copy is refused. The newer clipboard,
                                  // which arrives just before timer one fires, must survive that
                                  // refusal's restore.
                                  t.fx().desktop.front = QStringLiteral("Tapsel");
                                  t.hotKey();
                              }}),
    RowName());
