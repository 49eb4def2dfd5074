// The print service on Qt PrintSupport over CUPS: printers on the CUPS destination, the Page
// Setup, Print and Preview dialogs; with the print job and the styled-text printer it drives.
#pragma once

#include "linux/print/qtpagecontext.h"
#include "linux/print/styledtextprinter.h"
