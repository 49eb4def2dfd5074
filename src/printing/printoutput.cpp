#include "printing/printoutput.h"

#include "common/module1.h"
#include "platform/outsidetext.h"
#include "platform/services.h"
#include "platform/styledtextfield.h"

QString JobName(const QString &frontApp)
{
    // A window's class is another program's text: nothing in it may reach the print queue's
    // listing as a control sequence.
    const QString app = platform::withHiddenShown(frontApp.simplified().left(64));
    // A window without a class is known only by its number, which names nothing.
    if (app.isEmpty() || app.startsWith(QLatin1String("0x")))
        return QStringLiteral("Tapsel");
    return QStringLiteral("Tapsel: ") + app;
}

void PrintPages(platform::StyledTextField &field, platform::PageContext &context, int w, int h)
{
    auto printer = platform::print().styledTextPrinter(*field.document(), context, w - 48);
    while (!printer->endOfText()) {
        printer->drawBlock(36, 36, h - 48);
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
    PrintPages(field, *context, kFixedPageWidth, kFixedPageHeight);
}

void PrintThroughDialogs(platform::StyledTextField &field, platform::PageSetup &setup)
{
    int w = kFixedPageWidth;
    int h = kFixedPageHeight;
    std::unique_ptr<platform::PageContext> context;
    platform::print().setJobName(JobName(Module1::FrontMostApp));
    if (platform::print().pageSetupDialog(setup)) {
        w = setup.pageWidth() - 36;
        h = setup.pageHeight() - 36;
        context = platform::print().printDialog(&setup);
    } else {
        context = platform::print().printDialog(nullptr);
    }
    if (!context)
        return;
    PrintPages(field, *context, w, h);
}
