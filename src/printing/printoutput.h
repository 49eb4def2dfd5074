// Printing the document field: the page loop, at once on the fixed page, or through the
// Page Setup and Print dialogs.
#pragma once

#include <QString>
#include <functional>

class QTextDocument;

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

// The page loop alone: draws the document's blocks page by page; afterPage, when given, runs
// after each with the pages drawn and how much of the text they hold, and stops the loop by
// saying false. The pages drawn, or -1 when stopped.
int DrawPages(const QTextDocument &document, platform::PageContext &context, int w, int h,
              const std::function<bool(int, double)> &afterPage);
// Ends the job when the text is drawn, or when the user cancels it, and tells the desktop
// what became of it; true when the job was sent. A field printed is kept for printing again.
void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h);
bool PrintPages(const QTextDocument &document, platform::PageContext &context, int w, int h);
void PrintDirect(platform::StyledTextField &field);
// The page loop on the page the user chose in a dialog, now or before; else on the fixed page.
void PrintOnPage(platform::StyledTextField &field, platform::PageContext &context);
void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup);
// The pages PrintDirect would print, in a preview window; printed as PrintDirect prints them
// when the user chooses Print there, and not at all when the window is closed.
void PreviewDirect(platform::StyledTextField &field);
// Tells the desktop why nothing printed when no printer could be opened; nothing when the
// user cancelled a dialog.
void NotifyNoPrinter();
