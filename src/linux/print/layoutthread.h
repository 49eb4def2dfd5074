// Lays out the styled-text printer's next window of text while the main thread draws the
// current one.
#pragma once

#include <QPaintDevice>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QTextDocument;

namespace platform::cups {

// Answers a printer's metrics, so that text is laid out for the printer on a thread that must
// not touch the printer itself.
class PrinterMetrics : public QPaintDevice {
public:
    explicit PrinterMetrics(const QPaintDevice &printer);
    int devType() const override { return type_; }
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int type_;
    int values_[PdmDevicePixelRatioScaled + 1] = {};
};

// One thread that lays out one document at a time. Qt's font engines are per thread, and the
// page's drawing and the PDF writer's embedding of fonts call into the engines of the layouts
// they draw: so the thread stays idle while what it laid out is drawn, and lives until the
// job's fonts are embedded (a thread's end frees its engines' fonts).
class LayoutThread : public QThread {
public:
    LayoutThread();
    ~LayoutThread() override;
    LayoutThread(const LayoutThread &) = delete;
    LayoutThread &operator=(const LayoutThread &) = delete;

    // Lays document out for device at width pixels; document must have no parent, and be
    // taken back before the next one is given. The thread also frees done, a document it is
    // given to be rid of, so that the calling thread need not.
    void layOut(std::unique_ptr<QTextDocument> document, const QPaintDevice &device, qreal width,
                std::unique_ptr<QTextDocument> done = {});
    // Makes the document here, with make, and lays it out likewise. make may read what the
    // caller leaves alone until take() returns.
    using Make = std::function<std::unique_ptr<QTextDocument>()>;
    void layOut(Make make, const QPaintDevice &device, qreal width,
                std::unique_ptr<QTextDocument> done = {});
    // Waits for the document given last, laid out, on the calling thread.
    std::unique_ptr<QTextDocument> take();
    // Whether a document was given and not taken back.
    bool busy() const;
    // The thread laid out text in a font that the PDF writer's embedding alters for the
    // thread's later layouts (a colour emoji font): no other job may use it.
    void setSpoiled() { spoiled_ = true; }
    bool spoiled() const { return spoiled_; }

protected:
    void run() override;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<QTextDocument> document_; // given, or laid out when done_
    Make make_;                               // makes document_ when none was given
    std::unique_ptr<QTextDocument> rid_;      // to be freed here
    const QPaintDevice *device_ = nullptr;
    qreal width_ = 0;
    QThread *owner_ = nullptr; // where the laid-out document goes
    bool done_ = false;
    bool given_ = false; // a document or a maker was given and not taken back
    bool spoiled_ = false;
    bool stopping_ = false;
};

// Layout threads kept from one job to the next, so that a job's threads start with their fonts
// ready: a kept one, else a new one. At most two are kept, and they end before the application
// does. For the thread that makes the jobs.
std::unique_ptr<LayoutThread> reuseLayoutThread();
// Keeps thread for the next job, once its job is done, unless it is spoiled.
void keepLayoutThread(std::unique_ptr<LayoutThread> thread);

// Lays document out once for device, at width pixels: once the text is all there (formats set
// later are not laid out again), and at once, not on the layout's own timer.
void layOutForDevice(QTextDocument &document, const QPaintDevice &device, qreal width);

} // namespace platform::cups
