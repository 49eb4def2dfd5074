/*
 * Holds the one PaletteLink, replaced whole by the palette and read by the triggers.
 */
#include "triggers/palettelink.h"

#include <QAction>
#include <QPushButton>

namespace {

PaletteLink &theLink()
{
    static PaletteLink link;
    return link;
}

} // namespace

void SetPaletteLink(const PaletteLink &link) { theLink() = link; }

const PaletteLink &paletteLink() { return theLink(); }

const PrintRun &palettePrintRun()
{
    // Returned when the link has no getter or the getter yields nullptr.
    static const PrintRun none;
    const PaletteLink &link = paletteLink();
    const PrintRun *run = link.printRun ? link.printRun() : nullptr;
    return run ? *run : none;
}
