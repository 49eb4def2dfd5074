#include "linux/print/layoutthread.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace platform::cups {

PrinterMetrics::PrinterMetrics(const QPaintDevice &printer) : type_(printer.devType())
{
    values_[PdmWidth] = printer.width();
    values_[PdmHeight] = printer.height();
    values_[PdmWidthMM] = printer.widthMM();
    values_[PdmHeightMM] = printer.heightMM();
    values_[PdmNumColors] = printer.colorCount();
    values_[PdmDepth] = printer.depth();
    values_[PdmDpiX] = printer.logicalDpiX();
    values_[PdmDpiY] = printer.logicalDpiY();
    values_[PdmPhysicalDpiX] = printer.physicalDpiX();
    values_[PdmPhysicalDpiY] = printer.physicalDpiY();
    values_[PdmDevicePixelRatio] = qRound(printer.devicePixelRatio());
    values_[PdmDevicePixelRatioScaled] =
        qRound(printer.devicePixelRatio() * QPaintDevice::devicePixelRatioFScale());
}

int PrinterMetrics::metric(PaintDeviceMetric m) const
{
    return m >= 0 && m <= PdmDevicePixelRatioScaled ? values_[m] : 0;
}

namespace {

std::vector<std::unique_ptr<LayoutThread>> &keptThreads()
{
    static std::vector<std::unique_ptr<LayoutThread>> kept;
    return kept;
}

// A thread ends with its fonts, and Qt's fonts must end before the application.
void endKeptThreads() { keptThreads().clear(); }

} // namespace

std::unique_ptr<LayoutThread> reuseLayoutThread()
{
    std::vector<std::unique_ptr<LayoutThread>> &kept = keptThreads();
    if (kept.empty())
        return std::make_unique<LayoutThread>();
    std::unique_ptr<LayoutThread> thread = std::move(kept.back());
    kept.pop_back();
    return thread;
}

void keepLayoutThread(std::unique_ptr<LayoutThread> thread)
{
    std::vector<std::unique_ptr<LayoutThread>> &kept = keptThreads();
    if (!thread || thread->spoiled() || thread->busy() || kept.size() >= 2 ||
        !QCoreApplication::instance())
        return;
    static bool ending = false;
    if (!ending) {
        qAddPostRoutine(endKeptThreads);
        ending = true;
    }
    kept.push_back(std::move(thread));
}

void layOutForDevice(QTextDocument &document, const QPaintDevice &device, qreal width)
{
    // A document lays itself out as soon as its layout is made, unless its page has no size
    // yet.
    document.setPageSize(QSizeF(0, 0));
    document.documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(&device));
    // Each line is shaped once, for its layout, and drawn from the same glyphs.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
}

LayoutThread::LayoutThread() { start(); }

LayoutThread::~LayoutThread()
{
    // A document still being laid out is waited for, and dropped here.
    if (busy())
        take();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    wait();
}

void LayoutThread::layOut(std::unique_ptr<QTextDocument> document, const QPaintDevice &device,
                          qreal width, std::unique_ptr<QTextDocument> done)
{
    document->moveToThread(this);
    QTextDocument *given = document.release();
    layOut([given] { return std::unique_ptr<QTextDocument>(given); }, device, width,
           std::move(done));
}

void LayoutThread::layOut(Make make, const QPaintDevice &device, qreal width,
                          std::unique_ptr<QTextDocument> done)
{
    if (done)
        done->moveToThread(this);
    {
        const std::lock_guard lock(mutex_);
        rid_ = std::move(done);
        make_ = std::move(make);
        device_ = &device;
        width_ = width;
        owner_ = QThread::currentThread();
        done_ = false;
        given_ = true;
    }
    changed_.notify_all();
}

std::unique_ptr<QTextDocument> LayoutThread::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    done_ = false;
    given_ = false;
    return std::move(document_);
}

bool LayoutThread::busy() const
{
    const std::lock_guard lock(mutex_);
    return given_;
}

void LayoutThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || make_; });
        if (stopping_)
            return;
        const Make make = std::move(make_);
        make_ = nullptr;
        const QPaintDevice *device = device_;
        const qreal width = width_;
        QThread *owner = owner_;
        std::unique_ptr<QTextDocument> rid = std::move(rid_);
        lock.unlock();
        std::unique_ptr<QTextDocument> document = make();
        layOutForDevice(*document, *device, width);
        // The layout tells of its new size on a timer that is due at once: it goes off here,
        // where it was started, and not on the thread the document goes to.
        eventDispatcher()->processEvents(QEventLoop::AllEvents);
        // A document moved here has its timers back once events were seen.
        rid.reset();
        document->moveToThread(owner);
        lock.lock();
        document_ = std::move(document);
        done_ = true;
        changed_.notify_all();
    }
}

} // namespace platform::cups
