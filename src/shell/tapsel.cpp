/*
 * Builds the hidden palette window that hosts the print commands. The constructor lays out the
 * window and creates every control. It then hands pointers to the composing fields, timers and
 * print run to a PrintCommands object, publishes buttons and callbacks to the triggers through
 * SetPaletteLink, and hides the window. Button clicks and timer Action signals land in the
 * *_Action methods, which forward to commands_ or open the note window. printRun_ is shared by
 * pointer with PrintCommands and by getter with the triggers. Menu items are not held here but
 * looked up on the shared Menu each time.
 */
#include "shell/tapsel.h"
#include "common/singleinstance.h"
#include "common/windowsetup.h"

#include "notes/addnotewindow.h"
#include "platform/globalhotkey.h"
#include "platform/linebreaks.h"
#include "platform/points.h"
#include "platform/styledtextfield.h"
#include "platform/wastefield.h"
#include "prefs/preferenceswindow.h"
#include "shell/menu.h"
#include "shell/pictures.h"
#include "triggers/palettelink.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using platform::classicFont;
using platform::pt;
using platform::ptRect;

namespace {

// Every tooltip passes through platform::toLineFeeds; the help strings below separate their
// paragraphs with carriage returns.
QString withBreaks(const QString &text) { return platform::toLineFeeds(text); }

const QString kPrintOneHelp = QStringLiteral(
    "The three buttons under \"Print One Copy\" quickly print your selected text and eliminate "
    "the need  to navigate Page Setup and Print dialog boxes.\r\rUse the buttons under \"Print "
    "Multiple Copies\" if you wish to access the Page Setup or Print dialog boxes.\r\r");
const QString kPrintMultipleHelp = QStringLiteral(
    "Use the buttons under \"Print Multiple Copies\" if you wish to access the Page Setup or "
    "Print dialog boxes.\r\rOtherwise, use the three buttons under \"Print One Copy\" to quickly "
    "print your selected text and eliminate the need  to navigate dialog boxes.");

} // namespace

using OnePalette = SingleInstance<Tapsel, OnClose::Hide>;

// instance, exists and destroy all forward to the one SingleInstance<Tapsel, OnClose::Hide>
// holder, which is a friend so that it can call the private constructor.
Tapsel &Tapsel::instance() { return OnePalette::instance(); }

bool Tapsel::exists() { return OnePalette::exists(); }

void Tapsel::destroy() { OnePalette::destroy(); }

// With no parent this is its own top-level tool window, kept above other windows.
Tapsel::Tapsel() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tapsel"));
    // Order matters: Layout makes the shared Menu before anything asks for its actions, and the
    // control members hold nothing until CreateControls has run, so Fields() must come after it.
    Layout();
    CreateControls();
    commands_ = std::make_unique<PrintCommands>(Fields());
    // The link is filled field by field and then copied whole into the triggers' global by
    // SetPaletteLink, so every field must be set before that call.
    PaletteLink link;
    link.PMPrintOneCopyNoStamp = PMPrintOneCopyNoStamp;
    link.PMPrintMultpleCopiesNoStamp = PMPrintMultpleCopiesNoStamp;
    // These three callbacks capture a QPointer to the palette. Once the palette is destroyed,
    // printRun returns nullptr, which palettePrintRun turns into a run with no print, and the
    // other two do nothing.
    link.printRun = [palette = QPointer<Tapsel>(this)]() -> const PrintRun * {
        return palette ? &palette->printRun() : nullptr;
    };
    link.previewSelection = [palette = QPointer<Tapsel>(this)] {
        if (palette)
            palette->commands_->PreviewYourSelection();
    };
    link.printAgain = [palette = QPointer<Tapsel>(this)] {
        if (palette)
            palette->commands_->PrintAgain();
    };
    // The stamped and note prints go through PrintKeepingClipboard, which clicks the button, so a
    // trigger runs the same handler a user's click does, with the clipboard flag raised.
    link.printStamped = [this] { PrintKeepingClipboard(PMPrintOneCopy); };
    link.printWithNote = [this] { PrintKeepingClipboard(PrintOneCopyWNote); };
    // FileQuit() reads the action from the Menu singleton that Layout has already made.
    link.FileQuit = FileQuit();
    SetPaletteLink(link);
    // Open only hides the window, so constructing the palette never shows it.
    Open();
}

// Builds a fresh PaletteFields on each call, holding the same control pointers and the address of
// printRun_. PrintCommands and every note window therefore work on this window's controls and
// share its one print run. The result is only meaningful after CreateControls.
PaletteFields Tapsel::Fields()
{
    PaletteFields f;
    f.window = this;
    f.EditField1 = EditField1;
    f.EditField2 = EditField2;
    f.saveoldClipboardWASTEfield = saveoldClipboardWASTEfield;
    f.SaveLastJobWASTEfield = SaveLastJobWASTEfield;
    f.PrintNoStampTimer1 = PrintNoStampTimer1;
    f.PrintNoStampTimer2 = PrintNoStampTimer2;
    f.PrintMultipleCopiesNoStampTimer1 = PrintMultipleCopiesNoStampTimer1;
    f.PrintMultipleCopiesNoStampTimer2 = PrintMultipleCopiesNoStampTimer2;
    f.printRun = &printRun_;
    return f;
}

void Tapsel::Layout()
{
    Menu::instance(); // the palette's menu bar is the application's one Menu
    SetUpWindow(*this, QStringLiteral("Tapsel"), 176, 58, QColor(158, 198, 255));
}

void Tapsel::CreateControls()
{
    // place sets the object name as well as the geometry; the e2e driver finds buttons with
    // findChild by that name, so these names are the ones its command line accepts.
    auto place = [](QWidget *w, const char *name, QRect r) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(r);
    };
    // Labels are blue Geneva 11 text with a tooltip run through withBreaks.
    auto label = [&](const char *name, QRect r, const QString &text, const QString &help) {
        auto *l = new QLabel(text, this);
        place(l, name, r);
        l->setFont(classicFont(QStringLiteral("Geneva"), 11));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        l->setPalette(pal);
        l->setToolTip(withBreaks(help));
        return l;
    };
    // clicked is connected straight to the given member handler, so QPushButton::click from code
    // runs the handler at once, before click returns; PrintKeepingClipboard relies on this.
    auto button = [&](const char *name, QRect r, const QString &caption, int size,
                      const QString &help, void (Tapsel::*action)()) {
        auto *b = new QPushButton(caption, this);
        place(b, name, r);
        b->setFont(classicFont(QStringLiteral("Geneva"), size));
        b->setToolTip(withBreaks(help));
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // Timers start in mode 0, which the e2e driver counts as not armed, with period 1000. Their
    // Action signal runs the matching handler. The auto parameter lets one lambda take each timer
    // subclass.
    auto timer = [&](auto *t, const char *name, void (Tapsel::*action)()) {
        t->setObjectName(QLatin1String(name));
        t->setMode(0);
        t->setPeriod(1000);
        connect(t, &platform::Timer::Action, this, action);
        return t;
    };
    auto waste = [&](const char *name, QRect r) {
        auto *w = new platform::WASTEfield(this);
        // Settings first, then name, position and size.
        w->MonoStyled = false;
        w->NoIntCutandPaste = true;
        w->ReadOnly = false;
        w->TabSize = 32;
        w->InvisiblesColor = QColor(200, 0, 0);
        w->BackColor = Qt::white;
        w->LineDirection = 1;
        w->setText(QString());
        w->setFont(classicFont(QStringLiteral("Lucida Grande"), 12));
        place(w, name, r);
        return w;
    };

    // Both edit fields are placed at a negative x, left of the window's visible area.
    EditField1 = new platform::StyledTextField(classicFont(QStringLiteral("System"), 12), this);
    place(EditField1, "EditField1", ptRect(-100, 4, 80, 22));
    setFocus(); // EditField1's Open
    EditField2 = new platform::StyledTextField(classicFont(QStringLiteral("system"), 10), this);
    place(EditField2, "EditField2", ptRect(-100, 44, 80, 22));
    PrintOneLabel = label("PrintOneLabel", ptRect(34, 59, 108, 18),
                          QStringLiteral("Print One Copy:"), kPrintOneHelp);
    PrintMultipleCopiesLabel = label("PrintMultipleCopiesLabel", ptRect(29, 135, 120, 18),
                                     QStringLiteral("Print Multiple Copies:"), kPrintMultipleHelp);
    // Scaled contents stretch the picture to the 60 by 49 rect given below.
    PMGraphic = new QLabel(this);
    PMGraphic->setPixmap(Pictures::TapselNewIcon2Larger()); // backdrop before position and size
    PMGraphic->setScaledContents(true);
    place(PMGraphic, "PMGraphic", ptRect(58, 4, 60, 49));
    Separator1 = new QFrame(this);
    Separator1->setFrameShape(QFrame::HLine);
    place(Separator1, "Separator1", ptRect(1, 212, 174, 4));
    // Renaming a button breaks the e2e driver, which looks buttons up by object name, though
    // PaletteLink reaches its two buttons by pointer.
    PMPrintOneCopy =
        button("PMPrintOneCopy", ptRect(79, 81, 94, 20), QStringLiteral("W/Date Stamp"), 10,
               QStringLiteral("Prints one copy of selection with a time-date stamp."),
               &Tapsel::PMPrintOneCopy_Action);
    PrintOneCopyWNote = button(
        "PrintOneCopyWNote", ptRect(45, 109, 88, 20), QStringLiteral("W/Date+Note"), 10,
        QStringLiteral("Prints one copy of selection and allows you to add a note/comment.\r\r"
                       "Notes support drag-and-drop of text selections & clipping files.\r\r"
                       "When printing from a web page, you can copy & paste or drag & drop a web "
                       "page's URL to include it in the note."),
        &Tapsel::PrintOneCopyWNote_Action);
    // This button and PMPrintMultpleCopiesNoStamp are the two handed to the triggers through
    // PaletteLink; the hot key chooses between them, and the Dock menu clicks them.
    PMPrintOneCopyNoStamp =
        button("PMPrintOneCopyNoStamp", ptRect(3, 81, 69, 20), QStringLiteral("No Stamp"), 10,
               QStringLiteral("Prints one copy of selection without a time-date stamp."),
               &Tapsel::PMPrintOneCopyNoStamp_Action);
    PMPrintMultpleCopiesNoStamp = button(
        "PMPrintMultpleCopiesNoStamp", ptRect(3, 157, 69, 20), QStringLiteral("No Stamp"), 10,
        QStringLiteral("Prints your selection without a time-date stamp and brings up the Page "
                       "Setup and Print dialog boxes."),
        &Tapsel::PMPrintMultpleCopiesNoStamp_Action);
    PMPrintMultipleCopies = button(
        "PMPrintMultipleCopies", ptRect(79, 157, 94, 20), QStringLiteral("W/Date Stamp"), 10,
        QStringLiteral("Prints your selection with a time-date stamp and brings up the Page Setup "
                       "and Print dialog boxes."),
        &Tapsel::PMPrintMultipleCopies_Action);
    PrintMultipleCopiesWNote = button(
        "PrintMultipleCopiesWNote", ptRect(45, 185, 88, 20), QStringLiteral("W/Date+Note"), 10,
        QStringLiteral("Brings up Page Setup & Print dialog boxes & allows you to add a "
                       "note/comment to selection.\r\rNotes support drag-and-drop of text "
                       "selections & clipping files.\r\rWhen printing from a web page, you can "
                       "copy & paste or drag & drop a web page's URL to the note."),
        &Tapsel::PrintMultipleCopiesWNote_Action);
    PreferencesPushButton =
        button("PreferencesPushButton", ptRect(45, 222, 88, 20), QStringLiteral("Preferences"), 11,
               QStringLiteral("Click once to access Lumvane's preference settings."),
               &Tapsel::PreferencesPushButton_Action);
    // A second hot-key control; the live hot key is the hot-key window's.
    GlobalHotKey1 = new platform::GlobalHotKey(this);
    GlobalHotKey1->setObjectName(QStringLiteral("GlobalHotKey1"));
    // Each timer is a subclass from the timers namespace; its Action signal is wired to the Tapsel
    // handler of the same name, which forwards to commands_.
    PrintNoStampTimer1 = timer(new timers::PrintNoStampTimer1(this), "PrintNoStampTimer1",
                               &Tapsel::PrintNoStampTimer1_Action);
    PrintNoStampTimer2 = timer(new timers::PrintNoStampTimer2(this), "PrintNoStampTimer2",
                               &Tapsel::PrintNoStampTimer2_Action);
    // Both WASTE fields start empty and are passed on to PrintCommands through Fields().
    saveoldClipboardWASTEfield = waste("saveoldClipboardWASTEfield", ptRect(20, 100, 10, 10));
    SaveLastJobWASTEfield = waste("SaveLastJobWASTEfield", ptRect(20, 128, 10, 10));
    SetHotKeyTimer =
        timer(new timers::SetHotKeyTimer(this), "SetHotKeyTimer", &Tapsel::SetHotKeyTimer_Action);
    PrintMultipleCopiesNoStampTimer1 =
        timer(new timers::PrintMultipleCopiesNoStampTimer1(this),
              "PrintMultipleCopiesNoStampTimer1", &Tapsel::PrintMultipleCopiesNoStampTimer1_Action);
    PrintMultipleCopiesNoStampTimer2 =
        timer(new timers::PrintMultipleCopiesNoStampTimer2(this),
              "PrintMultipleCopiesNoStampTimer2", &Tapsel::PrintMultipleCopiesNoStampTimer2_Action);
}

// Called once, last, from the constructor.
void Tapsel::Open() { hide(); }

// Each accessor asks Menu::instance() anew, creating the Menu if there is none, and never caches
// the pointer.
QAction *Tapsel::FilePreferences() const { return Menu::instance().FilePreferences; }
QAction *Tapsel::FileQuit() const { return Menu::instance().FileQuit; }
QAction *Tapsel::EditUndo() const { return Menu::instance().EditUndo; }
QAction *Tapsel::UntitledMenu1() const { return Menu::instance().UntitledMenu1; }
QAction *Tapsel::EditCut() const { return Menu::instance().EditCut; }
QAction *Tapsel::EditCopy() const { return Menu::instance().EditCopy; }
QAction *Tapsel::EditPaste() const { return Menu::instance().EditPaste; }
QAction *Tapsel::EditClear() const { return Menu::instance().EditClear; }
QAction *Tapsel::AboutTapsel() const { return Menu::instance().AboutTapsel; }

// The handlers live with the code they run; the window hands them its fields.
void Tapsel::SaveUserClipboard() { commands_->SaveUserClipboard(); }
void Tapsel::RestoreSavedClipboard() { commands_->RestoreSavedClipboard(); }
void Tapsel::PrintKeepingClipboard(QPushButton *button)
{
    // The flag is true for the synchronous part of the click's handler only. Any step the handler
    // leaves to a timer runs from the event loop, after the flag is false again.
    printRun_.giveClipboardBack = true;
    button->click();
    printRun_.giveClipboardBack = false; // a print that was refused leaves it for no other
}
void Tapsel::AbandonPrint() { commands_->AbandonPrint(); }
// Button and timer handlers alike forward to the PrintCommands built on this window's fields.
void Tapsel::PMPrintOneCopyNoStamp_Action() { commands_->PMPrintOneCopyNoStamp_Action(); }
void Tapsel::PrintNoStampTimer1_Action() { commands_->PrintNoStampTimer1_Action(); }
void Tapsel::PrintNoStampTimer2_Action() { commands_->PrintNoStampTimer2_Action(); }
void Tapsel::PMPrintMultpleCopiesNoStamp_Action()
{
    commands_->PMPrintMultpleCopiesNoStamp_Action();
}
void Tapsel::PrintMultipleCopiesNoStampTimer1_Action()
{
    commands_->PrintMultipleCopiesNoStampTimer1_Action();
}
void Tapsel::PrintMultipleCopiesNoStampTimer2_Action()
{
    commands_->PrintMultipleCopiesNoStampTimer2_Action();
}
void Tapsel::PMPrintOneCopy_Action() { commands_->PMPrintOneCopy_Action(); }
void Tapsel::PMPrintMultipleCopies_Action() { commands_->PMPrintMultipleCopies_Action(); }
// The note commands do not print here. They open the note window with the flow it should follow
// and a fresh copy of the fields, so the note window composes in the same controls and shares
// printRun_.
void Tapsel::PrintOneCopyWNote_Action() { OpenNoteWindow(AddNoteWindow::Flow::OneCopy, Fields()); }
void Tapsel::PrintMultipleCopiesWNote_Action()
{
    OpenNoteWindow(AddNoteWindow::Flow::Dialogs, Fields());
}
// The same call the Dock menu's View Preferences item makes.
void Tapsel::PreferencesPushButton_Action() { PreferencesWindow::showWindow(); }

void Tapsel::closeEvent(QCloseEvent *event) { QWidget::closeEvent(event); }
