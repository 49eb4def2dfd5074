/*
 * Lays out and prints the document field in pages, names the job, and picks the page size.
 * PrintDirect opens the default printer, PreviewDirect shows the pages first, and
 * PrintThroughDialogs goes through Page Setup and Print. Each of these ends in the page loop.
 * PrintPages wraps that loop with progress, cancellation and the final notice. It records the
 * field as Module1::LastPrinted only when the queue accepted the job.
 */
#include "printing/printoutput.h"

#include "common/module1.h"
#include "platform/outsidetext.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "printing/pageheader.h"
#include "printing/printnotice.h"

#include <QSize>
#include <QTextDocument>

namespace {

// The block area of the page the job prints on: a page the user chose is measured as Page
// Setup's is; else the fixed page.
QSize pageArea(platform::PageContext &context)
{
    // A chosen page loses 36 points each way, so a 612 x 792 page gives 576 x 756. Without a
    // chosen page, the fixed 540 x 720 is used.
    const QSize page = context.chosenPage();
    if (page.isValid())
        return {page.width() - 36, page.height() - 36};
    return {kFixedPageWidth, kFixedPageHeight};
}

} // namespace

QString JobName(const QString &frontApp)
{
    // A window's class is another program's text: nothing in it may reach the print queue's
    // listing as a control sequence.
    const QString app = platform::withHiddenShown(frontApp.simplified().left(64));
    // A window without a class is known only by its number, which names nothing.
    if (app.isEmpty() || app.startsWith(QLatin1String("0x")))
        return QStringLiteral("Tapsel");
    // For example, "Mousepad" gives "Tapsel: Mousepad". The class is trimmed to 64 characters
    // after its whitespace is simplified.
    return QStringLiteral("Tapsel: ") + app;
}

void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h)
{
    // A cancelled or refused job leaves the previous LastPrinted in place.
    if (PrintPages(*field.document(), context, w, h))
        Module1::LastPrinted =
            Module1::PrintedDocument{field.text(), field.styl(), field.blockLayout()};
}

int DrawPages(const QTextDocument &document, platform::PageContext &context, int w, int h,
              const std::function<bool(int, double)> &afterPage)
{
    // The content width is w - 48, and the blocks start at x = 36. On the fixed 540-point page
    // that leaves 492 points for text.
    const PageHeader header(document, context, w - 48, h - 48);
    auto printer = platform::print().styledTextPrinter(document, context, w - 48);
    int pages = 0;
    // A new page is started only while text remains, so the last page is not followed by a blank
    // one.
    while (!printer->endOfText()) {
        // Page numbers in the header count from 1.
        header.draw(context, 36, 36, w - 48, pages + 1);
        // The block goes below the header, at the top and height the header works out from the
        // page's 36-point margin.
        printer->drawBlock(36, header.top(36), header.height(h - 48));
        ++pages;
        if (!printer->endOfText())
            context.newPage();
        // The callback runs after each page, including the last. A false result makes the whole
        // loop return -1 even when every page was drawn.
        if (afterPage && !afterPage(pages, printer->drawnFraction()))
            return -1;
    }
    return pages;
}

bool PrintPages(const QTextDocument &document, platform::PageContext &context, int w, int h)
{
    PrintProgress progress;
    // Yielding lets the notification's Cancel action arrive while the pages are drawn.
    const int pages = DrawPages(document, context, w, h, [&progress](int drawn, double fraction) {
        progress.page(drawn, fraction);
        platform::framework().yield();
        return !progress.cancelled();
    });
    if (pages < 0) {
        // The job is aborted rather than ended, and the cancel notice replaces the progress
        // notice.
        context.abort();
        if (Module1::NotifyAfterPrinting)
            platform::notifications().notify(Notices::kPrintCancelled, QString(),
                                             progress.notification());
        return false;
    }
    const platform::JobReport report = context.end();
    // The sent flag is what decides whether the field is kept for printing again.
    NotifyPrinted(report, pages, progress.notification());
    return report.sent;
}

void NotifyNoPrinter()
{
    const QString &why = platform::print().whyNoPrinter();
    if (!why.isEmpty())
        NotifyNothingPrinted(why);
}

void PrintDirect(platform::StyledTextField &field)
{
    // The hook is set before opening the printer, so a fallback to another printer is reported.
    platform::print().onChosenPrinterGone = NotifyChosenPrinterGone;
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    auto context = platform::print().openPrinter();
    if (!context) {
        NotifyNoPrinter();
        return;
    }
    PrintOnPage(field, *context);
}

void PrintOnPage(platform::StyledTextField &field, platform::PageContext &context)
{
    const QSize area = pageArea(context);
    PrintPages(field, context, area.width(), area.height());
}

void PreviewDirect(platform::StyledTextField &field)
{
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    // The preview draws without a progress callback, so it shows no progress notice and offers no
    // cancel. Choosing Print reopens the printer through PrintDirect.
    const bool print = platform::print().previewDialog([&field](platform::PageContext &c) {
        const QSize area = pageArea(c);
        return DrawPages(*field.document(), c, area.width(), area.height(), {});
    });
    if (print)
        PrintDirect(field);
    else
        NotifyNoPrinter();
}

void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup)
{
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    // An accepted Page Setup sizes the pages from the setup, for example 612 wide giving 576. A
    // cancelled Page Setup still offers the Print dialog without a setup.
    if (platform::print().pageSetupDialog(setup)) {
        const int w = setup.pageWidth() - 36;
        const int h = setup.pageHeight() - 36;
        if (auto context = platform::print().printDialog(&setup))
            PrintPages(field, *context, w, h);
        else
            NotifyNoPrinter();
    } else if (auto context = platform::print().printDialog(nullptr)) {
        PrintOnPage(field, *context);
    } else {
        NotifyNoPrinter();
    }
}
