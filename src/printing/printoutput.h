// Printing the document field: the page loop, at once on the fixed page, or through the
// Page Setup and Print dialogs.
#pragma once

#include <QString>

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

// Ends the job when the text is drawn, or when the user cancels it, and tells the desktop
// what became of it; a printed document is kept for printing again.
void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h);
void PrintPages(const QTextDocument &document, platform::PageContext &context, int w, int h);
void PrintDirect(platform::StyledTextField &field);
void PrintDirect(const QTextDocument &document);
void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup);
// Tells the desktop why nothing printed when no printer could be opened; nothing when the
// user cancelled a dialog.
void NotifyNoPrinter();
