// A print job on a Qt printer: what the styled-text printer draws on, and what the tests and the
// benchmark open on a printer of their own (a PDF file).
#pragma once

#include "platform/printservice.h"

#include <memory>

class QPainter;
class QPrinter;

namespace platform::cups {

class LayoutThread;

// The page header's face, in points.
inline constexpr qreal kHeaderFontPoints = 8;

// A print job on a printer. Its painter begins with the first drawing, so a job with nothing
// drawn sends nothing; destroying the context ends the job.
class QtPageContext : public PageContext {
public:
    explicit QtPageContext(std::shared_ptr<QPrinter> printer);
    ~QtPageContext() override;
    void newPage() override;
    JobReport end() override;
    void abort() override;
    void drawHeader(int x, int y, int width, const QString &left, const QString &middle,
                    const QString &right) override;
    QSize chosenPage() override;
    // The page is the one the user chose in a dialog.
    void setPageChosen(bool chosen) { pageChosen_ = chosen; }
    QPrinter &printer() { return *printer_; }
    // nullptr when the job cannot start.
    QPainter *painter();
    // The job's threads for laying text out, 0 or 1, kept from an earlier job or started on
    // first use. They are the job's until the context ends, after the job: its pages are
    // drawn, and its fonts embedded, with their font engines.
    LayoutThread &layoutThread(int which);

private:
    std::unique_ptr<LayoutThread> layoutThreads_[2];
    std::shared_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    bool failed_ = false;
    bool pageChosen_ = false;
};

} // namespace platform::cups
