// The print service on Qt PrintSupport over CUPS: printers on the CUPS destination and the
// Page Setup, Print and Preview dialogs.
#include "linux/print/qtprintservice.h"

#include "linux/desktop/linuxplatform.h"
#include "linux/desktop/syslogdiagnostics.h"
#include "linux/print/cupsdestinations.h"
#include "platform/printerchoice.h"
#include "platform/services.h"

#include <QAction>
#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <optional>

namespace platform::cups {

namespace {

// A page setup: the printer the user sets the page up for, or none when there is no printer.
class QtPageSetup : public PageSetup {
public:
    explicit QtPageSetup(std::shared_ptr<QPrinter> p) : printer(std::move(p)) {}
    // The area the job draws on, in points; without a printer, the fixed page's.
    int pageWidth() override { return printer ? qRound(area().width()) : 576; }
    int pageHeight() override { return printer ? qRound(area().height()) : 756; }
    std::shared_ptr<QPrinter> printer;
    std::optional<QPageLayout> chosen; // once the user has set the page up

private:
    QRectF area() const { return printer->pageLayout().paintRect(QPageLayout::Point); }
};

// Gives printer the layout's paper and orientation, and its margins where the printer can
// print them.
void takeLayout(QPrinter &printer, const QPageLayout &layout)
{
    printer.setPageOrientation(layout.orientation());
    printer.setPageSize(layout.pageSize());
    QPageLayout taken = printer.pageLayout();
    taken.setUnits(QPageLayout::Point);
    const QMarginsF least = taken.minimumMargins();
    const QMarginsF wanted = layout.margins(QPageLayout::Point);
    printer.setPageMargins(
        QMarginsF(qMax(wanted.left(), least.left()), qMax(wanted.top(), least.top()),
                  qMax(wanted.right(), least.right()), qMax(wanted.bottom(), least.bottom())),
        QPageLayout::Point);
}

// Qt's Page Setup dialog warns that a PDF printer "cannot be used", and then serves it well.
QtMessageHandler previousMessageHandler = nullptr;
void dropStandInWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QPageSetupDialog: Cannot be used")))
        return;
    previousMessageHandler(type, context, text);
}

// A job that never starts: the styled-text printer for a context of another kind.
class NothingToPrint : public StyledTextPrinter {
public:
    bool endOfText() override { return true; }
    void drawBlock(int, int, int) override {}
    void skipBlock(int) override {}
};

class QtPrintService : public PrintService {
public:
    std::unique_ptr<PageContext> openPrinter() override
    {
        auto printer = printerOnDestination();
        if (!printer)
            return nullptr;
        printer->setDocName(jobName());
        // The paper, orientation and both-sides choice of the dialogs; one copy, as ever.
        const bool page = offerPage(*printer);
        if (const DialogChoices &c = dialogChoices(); c.hasPrint() && chosenFor(*printer))
            printer->setDuplex(QPrinter::DuplexMode(c.duplex));
        auto context = std::make_unique<QtPageContext>(std::move(printer));
        context->setPageChosen(page);
        return context;
    }

    std::unique_ptr<PageSetup> newPageSetup() override
    {
        auto printer = printerOnDestination();
        if (printer)
            offerPage(*printer);
        return std::make_unique<QtPageSetup>(std::move(printer));
    }

    bool pageSetupDialog(PageSetup &setup) override
    {
        auto *s = dynamic_cast<QtPageSetup *>(&setup);
        if (!s || !s->printer)
            return false; // no printer to set a page up for
        // Qt's Page Setup dialog on a CUPS printer offers margins of zero, which the printer
        // then refuses, and with them the whole choice. So the user sets the page up on a PDF
        // stand-in, and the printer takes the page from it.
        QPrinter &printer = *s->printer;
        QPrinter standIn(QPrinter::HighResolution);
        standIn.setOutputFormat(QPrinter::PdfFormat);
        standIn.setPageLayout(printer.pageLayout());
        previousMessageHandler = qInstallMessageHandler(dropStandInWarning);
        QPageSetupDialog dialog(&standIn);
        qInstallMessageHandler(previousMessageHandler);
        if (!runModal(dialog))
            return false;
        takeLayout(printer, standIn.pageLayout());
        s->chosen = printer.pageLayout();
        DialogChoices c = choicesFor(printer);
        keepPage(c, standIn.pageLayout());
        choose(c);
        return true;
    }

    std::unique_ptr<PageContext> printDialog(PageSetup *setup) override
    {
        // Asked again now: a printer may have come or gone since the page was set up.
        const QString destination = cupsDestination();
        if (destination.isEmpty())
            return nullptr;
        auto *s = dynamic_cast<QtPageSetup *>(setup);
        std::shared_ptr<QPrinter> printer = s ? s->printer : nullptr;
        if (!printer) {
            printer = printerOn(destination);
            if (printer)
                offerPage(*printer);
        }
        if (!printer)
            return nullptr;
        offerPrint(*printer);
        const QString offered = printer->printerName();
        const QPageLayout before = printer->pageLayout();
        QPrintDialog dialog(printer.get());
        if (!runModal(dialog))
            return nullptr;
        // What the user chose here is offered next time; another printer becomes Tapsel's.
        DialogChoices c = choicesFor(*printer);
        c.copies = printer->copyCount();
        c.duplex = int(printer->duplex());
        c.colorMode = int(printer->colorMode());
        c.pagesPerSheet = qBound(1, cupsOption(*printer, "number-up").toInt(), 16);
        const QPageLayout after = printer->pageLayout();
        if (!(s && s->chosen) && (!after.pageSize().isEquivalentTo(before.pageSize()) ||
                                  after.orientation() != before.orientation()))
            keepPage(c, after);
        if (printer->printerName() != offered)
            setChosenPrinter(printer->printerName());
        choose(c);
        // Qt's Print dialog puts the printer back on its default paper; the page set up is
        // the page the blocks were measured for.
        if (s && s->chosen)
            takeLayout(*printer, *s->chosen);
        printer->setDocName(jobName());
        auto context = std::make_unique<QtPageContext>(std::move(printer));
        context->setPageChosen(c.hasPage());
        return context;
    }

    bool previewDialog(const std::function<int(PageContext &)> &draw) override
    {
        auto printer = printerOnDestination();
        if (!printer)
            return false;
        printer->setDocName(jobName());
        QPrintPreviewDialog dialog(printer.get());
        dialog.setWindowTitle(QStringLiteral("Print Preview"));
        QObject::connect(
            &dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&draw, &dialog](QPrinter *shown) {
                int pages = 0;
                {
                    // The dialog's printer stays the dialog's.
                    QtPageContext context(std::shared_ptr<QPrinter>(shown, [](auto *) {}));
                    pages = draw(context);
                }
                dialog.setWindowTitle(
                    QStringLiteral("Print Preview: %1 %2")
                        .arg(pages)
                        .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
            });
        // Its Print prints as Tapsel prints, on the page shown; the page is not the user's to
        // change here.
        bool print = false;
        const auto tr = [](const char *text) {
            return QCoreApplication::translate("QPrintPreviewDialog", text);
        };
        for (QAction *a : dialog.findChildren<QAction *>()) {
            if (a->text() == tr("Print")) {
                QObject::disconnect(a, nullptr, &dialog, nullptr);
                a->setShortcut(QKeySequence::Print);
                QObject::connect(a, &QAction::triggered, &dialog, [&print, &dialog] {
                    print = true;
                    dialog.accept();
                });
            } else if (a->text() == tr("Page setup") || a->text() == tr("Portrait") ||
                       a->text() == tr("Landscape")) {
                a->setVisible(false);
            }
        }
        runModal(dialog);
        return print;
    }

    std::unique_ptr<StyledTextPrinter> styledTextPrinter(const QTextDocument &document,
                                                         PageContext &context,
                                                         int columnWidth) override
    {
        auto *c = dynamic_cast<QtPageContext *>(&context);
        if (!c)
            return std::make_unique<NothingToPrint>();
        return makeStyledTextPrinter(document, *c, columnWidth);
    }

private:
    // Whether the choices kept were made for this printer.
    bool chosenFor(const QPrinter &printer) const
    {
        return dialogChoices().printer == printer.printerName();
    }

    // The choices kept when they were made for printer; fresh ones for it otherwise.
    DialogChoices choicesFor(const QPrinter &printer) const
    {
        DialogChoices c = chosenFor(printer) ? dialogChoices() : DialogChoices();
        c.printer = printer.printerName();
        return c;
    }

    static void keepPage(DialogChoices &c, const QPageLayout &layout)
    {
        c.paper = layout.pageSize().size(QPageSize::Point);
        c.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
        c.margins = layout.margins(QPageLayout::Point);
    }

    // The page chosen before, on the printer it was chosen for; true when it was taken.
    bool offerPage(QPrinter &printer) const
    {
        const DialogChoices &c = dialogChoices();
        if (!c.hasPage() || !chosenFor(printer))
            return false;
        takeLayout(printer,
                   QPageLayout(QPageSize(c.paper, QPageSize::Point),
                               c.orientation ? QPageLayout::Landscape : QPageLayout::Portrait,
                               c.margins, QPageLayout::Point));
        return true;
    }

    void offerPrint(QPrinter &printer) const
    {
        const DialogChoices &c = dialogChoices();
        if (!c.hasPrint() || !chosenFor(printer))
            return;
        printer.setCopyCount(c.copies);
        printer.setDuplex(QPrinter::DuplexMode(c.duplex));
        printer.setColorMode(QPrinter::ColorMode(c.colorMode));
        if (c.pagesPerSheet > 1)
            setCupsOption(printer, "number-up", QString::number(c.pagesPerSheet));
    }

    // The CUPS options Qt's Print dialog sets on a printer (pages per sheet among them).
    static QString cupsOption(QPrinter &printer, const char *name)
    {
        const QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
        const qsizetype at = options.indexOf(QLatin1String(name));
        return at >= 0 && at % 2 == 0 ? options.value(at + 1) : QString();
    }
    static void setCupsOption(QPrinter &printer, const char *name, const QString &value)
    {
        QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
        const qsizetype at = options.indexOf(QLatin1String(name));
        if (at >= 0 && at % 2 == 0 && at + 1 < options.size())
            options[at + 1] = value;
        else
            options << QLatin1String(name) << value;
        printer.printEngine()->setProperty(kCupsOptions, options);
    }

    static bool runModal(QDialog &dialog)
    {
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        return dialog.exec() == QDialog::Accepted;
    }

    std::shared_ptr<QPrinter> printerOnDestination()
    {
        const QString destination = cupsDestination();
        auto printer = destination.isEmpty() ? nullptr : printerOn(destination);
        if (!printer && whyNoPrinter().isEmpty())
            setWhyNoPrinter(QStringLiteral("No printer is set up."));
        return printer;
    }

    // A printer on a CUPS destination; never the PDF file QPrinter falls back on.
    static std::shared_ptr<QPrinter> printerOn(const QString &destination)
    {
        return CupsDestinations::printerOn(destination);
    }

    QString cupsDestination()
    {
        QString why;
        QString name = destinations_.choose(chosenPrinter(), why, onChosenPrinterGone);
        if (name.isEmpty() && why.isEmpty())
            why = QStringLiteral("No printer is set up.");
        setWhyNoPrinter(why);
        return name;
    }

    QList<PrinterEntry> printers() override { return destinations_.printers(); }

    CupsDestinations destinations_;
};

} // namespace

std::unique_ptr<PrintService> makePrintService() { return std::make_unique<QtPrintService>(); }

} // namespace platform::cups
