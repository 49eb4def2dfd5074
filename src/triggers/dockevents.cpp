/*
 * Builds the Dock tile menu and answers its commands. ApplicationGetDockTileMenu makes a menu from
 * the kDockItems table, gives each item a four-character command ID from its code, and keeps the
 * menu in dockmenu. ProcessCommand logs every command, then matches its ID against the same codes
 * and acts through the palette link or the preferences window. Print commands start only while
 * palettePrintRun() reports no print under way, and return false when nothing started.
 */
#include "triggers/dockevents.h"

#include "common/module1.h"
#include "common/util.h"
#include "platform/services.h"
#include "prefs/preferenceswindow.h"
#include "triggers/palettelink.h"

#include <QPushButton>

using platform::OSTypeFromStringMBS;

namespace {

struct DockItem {
    const char *text;
    const char *code;
};
// Table order is menu order; an item's position, counting from 1, is the index its command ID is
// attached to.
const DockItem kDockItems[] = {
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

// Uppercase hexadecimal with no prefix: 255 gives FF.
QString hex(quint32 value) { return QString::number(value, 16).toUpper(); }

// A code's four characters as the log shows them; bytes that would garble a log line
// (a code of 0 has four NULs) show as dots.
QString printable(quint32 code)
{
    QString text = platform::StringFromOSTypeMBS(code);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            c = QChar('.');
    return text;
}

// The stamped print or the note window, unless a print is still under way.
bool startPrint(std::function<void()> PaletteLink::*print)
{
    // The pointer to member picks which callback of the current link to run; an empty callback, as
    // before the palette is made, counts as not started.
    const std::function<void()> &start = paletteLink().*print;
    if (palettePrintRun().ignored() || !start)
        return false;
    start();
    return true;
}

// Sets the Dock's one-shot choice (if any) and pushes a print button, unless a print is
// still under way; false when nothing started.
bool startPrint(QPointer<QPushButton> PaletteLink::*button, bool *dockChoice = nullptr)
{
    // Checked before the choice flag is set, so a refused command leaves Module1's Dock flag
    // untouched.
    if (palettePrintRun().ignored())
        return false;
    QPushButton *target = paletteLink().*button;
    if (!target)
        return false;
    // Raised just before the click so that the button's handler sees it.
    if (dockChoice)
        *dockChoice = true;
    target->click();
    return true;
}

} // namespace

// The handle is printed last though it is passed second: for index 2 and handle 16 the line ends
// "on index 2 in handle 10."
QString ProcessCommandLine(quint32 code, quint32 handle, int index)
{
    return QStringLiteral("Process Command with ID %1 (%2) on index %3 in handle %4.")
        .arg(hex(code), printable(code), QString::number(index), hex(handle));
}

MyCarbonApplicationEventsMBS::~MyCarbonApplicationEventsMBS() = default;

quint32 MyCarbonApplicationEventsMBS::ApplicationGetDockTileMenu()
{
    Util::Write(QStringLiteral("Create Dock Tile Menu"));
    auto menu = std::make_unique<platform::MenuMBS>();
    // On failure 0 goes back and dockmenu keeps the menu it held before.
    if (!menu->NewMenu(1000, QStringLiteral("Dockmenu")))
        return 0;
    for (const DockItem &item : kDockItems)
        menu->AppendItem(QString::fromLatin1(item.text));
    // index follows the append order from 1, so the seventh item, Print Again, is enabled or
    // disabled and given its command ID at index 7.
    int index = 1;
    for (const DockItem &item : kDockItems) {
        const QString code = QString::fromLatin1(item.code);
        // Nothing printed yet in this run: nothing to print again.
        if (code == QLatin1String("Agin"))
            menu->EnableItem(index, Module1::LastPrinted.has_value());
        menu->CommandID(index++, OSTypeFromStringMBS(code));
    }
    // Each request builds a new menu and replaces the one held before; the handle returned is that
    // of the menu now held.
    dockmenu = std::move(menu);
    return dockmenu->handle();
}

bool MyCarbonApplicationEventsMBS::ProcessCommand(int first, quint32 code, quint32 handle,
                                                  int index)
{
    Q_UNUSED(first);
    Util::Write(ProcessCommandLine(code, handle, index));
    // No command is handled before a Dock menu has been built.
    if (!dockmenu)
        return false;
    const auto is = [code](const char *c) { return code == OSTypeFromStringMBS(QLatin1String(c)); };
    // Tes1 and Tes2 both click the multiple-copies No Stamp button; they differ only in which
    // Module1 Dock flag is raised first.
    if (is("Tes1"))
        return startPrint(&PaletteLink::PMPrintMultpleCopiesNoStamp, &Module1::DockPageSetUpPref);
    if (is("Tes2"))
        return startPrint(&PaletteLink::PMPrintMultpleCopiesNoStamp, &Module1::DockPrintDialogPref);
    if (is("Tes3")) {
        PreferencesWindow::showWindow();
        return true;
    }
    if (is("Tes4")) {
        platform::framework().openUrl(QString::fromLatin1(kMakerWebsite));
        return true;
    }
    if (is("Test"))
        return startPrint(&PaletteLink::PMPrintOneCopyNoStamp);
    // Preview and Print Again call callbacks instead of clicking a button, so they check the print
    // run here; the result is true only when the callback exists.
    if (is("Prev") || is("Agin")) {
        const std::function<void()> &command =
            is("Prev") ? paletteLink().previewSelection : paletteLink().printAgain;
        if (palettePrintRun().ignored())
            return false;
        if (command)
            command();
        return bool(command);
    }
    if (is("Tes5"))
        return startPrint(&PaletteLink::printStamped);
    if (is("Tes6"))
        return startPrint(&PaletteLink::printWithNote);
    return false;
}
