// Printing the document field: the page loop, at once on the fixed page, or through the
// Page Setup and Print dialogs.
#pragma once

#include <QString>

namespace platform {
class PageContext;
class PageSetup;
class StyledTextField;
} // namespace platform

inline constexpr int kFixedPageWidth = 540;
inline constexpr int kFixedPageHeight = 720;

// The print queue's name for a job of text from the program `frontApp` (its window class):
// "Tapsel: Mousepad"; just "Tapsel" when that program is unknown.
QString JobName(const QString &frontApp);

void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h);
void PrintDirect(platform::StyledTextField &field);
// The page loop on the page the user chose in a dialog, now or before; else on the fixed page.
void PrintOnPage(platform::StyledTextField &field, platform::PageContext &context);
void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup);
