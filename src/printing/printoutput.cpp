#include "printing/printoutput.h"

#include "common/module1.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"
#include "printing/pageheader.h"

QString JobName(const QString &frontApp)
{
    const QString app = frontApp.simplified().left(64);
    // A window without a class is known only by its number, which names nothing.
    if (app.isEmpty() || app.startsWith(QLatin1String("0x")))
        return QStringLiteral("Tapsel");
    return QStringLiteral("Tapsel: ") + app;
}

void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h)
{
    const PageHeader header(*field.document(), context, w - 48, h - 48);
    auto printer = platform::print().styledTextPrinter(*field.document(), context, w - 48);
    for (int page = 1; !printer->endOfText(); ++page) {
        header.draw(context, 36, 36, w - 48, page);
        printer->drawBlock(36, header.top(36), header.height(h - 48));
        if (!printer->endOfText())
            context.newPage();
        platform::framework().yield();
    }
}

void PrintDirect(platform::StyledTextField &field)
{
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    auto context = platform::print().openPrinter();
    if (!context)
        return;
    PrintOnPage(field, *context);
}

void PrintOnPage(platform::StyledTextField &field, platform::PageContext &context)
{
    // A page the user chose is measured as Page Setup's is; else the fixed page.
    const QSize page = context.chosenPage();
    if (page.isValid())
        PrintPages(field, context, page.width() - 36, page.height() - 36);
    else
        PrintPages(field, context, kFixedPageWidth, kFixedPageHeight);
}

void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup)
{
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    if (platform::print().pageSetupDialog(setup)) {
        const int w = setup.pageWidth() - 36;
        const int h = setup.pageHeight() - 36;
        if (auto context = platform::print().printDialog(&setup))
            PrintPages(field, *context, w, h);
    } else if (auto context = platform::print().printDialog(nullptr)) {
        PrintOnPage(field, *context);
    }
}
