// A print job on a Qt printer: the painter, the page header and the job's report from CUPS.
#include "linux/print/qtpagecontext.h"

#include "linux/print/cupsdestinations.h"
#include "linux/print/cupsjobs.h"
#include "linux/print/layoutthread.h"

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform::cups {

QtPageContext::QtPageContext(std::shared_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

QtPageContext::~QtPageContext()
{
    if (painter_ && painter_->isActive())
        painter_->end(); // sends the job
    // The job's fonts are embedded: its layout threads may serve the next job.
    for (std::unique_ptr<LayoutThread> &thread : layoutThreads_)
        keepLayoutThread(std::move(thread));
}

LayoutThread &QtPageContext::layoutThread(int which)
{
    std::unique_ptr<LayoutThread> &thread = layoutThreads_[which == 0 ? 0 : 1];
    if (!thread)
        thread = reuseLayoutThread();
    return *thread;
}

QPainter *QtPageContext::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        failed_ = !painter_->begin(printer_.get());
    }
    return failed_ ? nullptr : painter_.get();
}

void QtPageContext::newPage()
{
    if (painter())
        printer_->newPage();
}

namespace {

QString describe(const QString &queue)
{
    const QString description = QPrinterInfo::printerInfo(queue).description().simplified();
    return description.isEmpty() ? queue : description;
}

} // namespace

JobReport QtPageContext::end()
{
    JobReport report;
    report.printer = describe(printer_->printerName());
    if (!painter_ || !painter_->isActive())
        return report; // nothing drawn, nothing sent
    painter_->end();   // Qt sends the job to CUPS here, on this thread
    if (printer_->outputFormat() != QPrinter::NativeFormat) {
        report.sent = true; // a file of our own
        return report;
    }
    const CupsAnswer answer = lastCupsAnswer();
    report.sent = !answer.refused;
    report.refusal = answer.reason;
    if (report.sent)
        report.jobId = newestJob(printer_->printerName(), printer_->docName());
    return report;
}

void QtPageContext::abort()
{
    if (!painter_ || !painter_->isActive())
        return;
    // Qt cannot take back a job once drawing began: it is sent held, so no page of it prints,
    // and then cancelled.
    QPrintEngine *engine = printer_->printEngine();
    QStringList options = engine->property(kCupsOptions).toStringList();
    options << QStringLiteral("job-hold-until") << QStringLiteral("indefinite");
    engine->setProperty(kCupsOptions, options);
    painter_->end();
    if (!lastCupsAnswer().refused)
        cancelJob(printer_->printerName(), newestJob(printer_->printerName(), printer_->docName()));
}

QSize QtPageContext::chosenPage()
{
    if (!pageChosen_)
        return {};
    return printer_->pageLayout().paintRect(QPageLayout::Point).size().toSize();
}

void QtPageContext::drawHeader(int x, int y, int width, const QString &left, const QString &middle,
                               const QString &right)
{
    QPainter *p = painter();
    if (!p)
        return;
    const qreal sx = printer_->logicalDpiX() / 72.0;
    const qreal sy = printer_->logicalDpiY() / 72.0;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(kHeaderFontPoints);
    p->save();
    p->setFont(font);
    p->setPen(QColor(110, 110, 110));
    const QRectF area(x * sx, y * sy, width * sx, kHeaderFontPoints * 2 * sy);
    const int flags = Qt::AlignTop | Qt::TextSingleLine;
    p->drawText(area, flags | Qt::AlignLeft, left);
    p->drawText(area, flags | Qt::AlignHCenter, middle);
    p->drawText(area, flags | Qt::AlignRight, right);
    p->restore();
}
} // namespace platform::cups
