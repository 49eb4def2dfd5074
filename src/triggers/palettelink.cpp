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
