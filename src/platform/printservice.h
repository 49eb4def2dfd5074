// The print service: printers with and without dialogs, page setups, and a printer that
// draws a styled document block by block. Sizes are points.
#pragma once

#include "platform/printerchoice.h"

#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QTextDocument;

namespace platform {

// What became of a print job once it ended.
struct JobReport {
    bool sent = false; // the job reached the print queue
    int jobId = 0;     // its number there; 0 when unknown
    QString printer;   // the printer's description, or its queue name where it has none
    QString refusal;   // why the queue refused the job; empty when it took it
};

// An open print job; destroying it ends the job.
class PageContext {
public:
    virtual ~PageContext() = default;
    virtual void newPage() = 0;
    // Ends the job and says what became of it; the context draws nothing more.
    virtual JobReport end() { return {}; }
    // Ends the job without printing it: nothing is sent, or what was sent is cancelled.
    virtual void abort() {}
    // A line of small grey text on the current page, its three parts at the left, in the
    // middle and at the right of width points from (x, y).
    virtual void drawHeader(int x, int y, int width, const QString &left, const QString &middle,
                            const QString &right) = 0;
    // The area the job draws on, in points, when it is a page the user chose in a dialog
    // (now or before); invalid for the printer's own page.
    virtual QSize chosenPage() { return {}; }
};

class PageSetup {
public:
    virtual ~PageSetup() = default;
    virtual int pageWidth() = 0;
    virtual int pageHeight() = 0;
};

class StyledTextPrinter {
public:
    virtual ~StyledTextPrinter() = default;
    virtual bool endOfText() = 0;
    // Draws the next lines that fit into height at (x, y) and moves past them.
    virtual void drawBlock(int x, int y, int height) = 0;
    // How much of the text is drawn, from 0 to 1; below 0 when the printer cannot tell.
    virtual double drawnFraction() { return -1; }
    // Moves past the lines drawBlock would draw, drawing nothing: the pages are counted so.
    virtual void skipBlock(int height) = 0;
};

// A printer the user can choose: its queue's name, what it is called, and whether it is the
// system's default.
struct PrinterEntry {
    QString name;
    QString description;
    bool isDefault = false;
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // No dialog; nullptr when no printer can be opened.
    virtual std::unique_ptr<PageContext> openPrinter() = 0;
    virtual std::unique_ptr<PageSetup> newPageSetup() = 0;
    // Modal; true when the user accepts.
    virtual bool pageSetupDialog(PageSetup &setup) = 0;
    // Modal; nullptr when the user cancels. setup may be null.
    virtual std::unique_ptr<PageContext> printDialog(PageSetup *setup) = 0;
    virtual std::unique_ptr<StyledTextPrinter> styledTextPrinter(const QTextDocument &document,
                                                                 PageContext &context,
                                                                 int columnWidth) = 0;
    // Modal: a preview window of the pages draw puts on the context it is given, as the
    // printer without a dialog would print them; pages says how many there are. True when the
    // user chose to print them; false when the window was closed, or there is no printer.
    virtual bool previewDialog(const std::function<int(PageContext &)> &draw)
    {
        Q_UNUSED(draw);
        return false;
    }

    // What the jobs opened from now on are called in the print queue, where other users see
    // them: never the text printed.
    void setJobName(const QString &name) { jobName_ = name; }
    const QString &jobName() const { return jobName_; }

    // Why the last printer asked for could not be opened, in a sentence for the user; empty
    // when it could, or when the user cancelled.
    const QString &whyNoPrinter() const { return whyNoPrinter_; }

    // The printers there are now; asking may take a moment.
    virtual QList<PrinterEntry> printers() = 0;
    // The queue the user chose for Tapsel; empty for the system's default.
    void setChosenPrinter(const QString &name) { chosenPrinter_ = name; }
    const QString &chosenPrinter() const { return chosenPrinter_; }

    // The dialogs offer what the user chose last, and the print without dialogs takes its
    // paper, orientation and both-sides choice on the printer they were chosen for.
    void setDialogChoices(const DialogChoices &choices) { choices_ = choices; }
    const DialogChoices &dialogChoices() const { return choices_; }
    // Told, with the choices, when the user accepts a dialog.
    std::function<void(const DialogChoices &)> onDialogChoices;
    // Told, once while it stays so, that the printer chosen for Tapsel has gone and which one
    // prints instead.
    std::function<void(const QString &gone, const QString &instead)> onChosenPrinterGone;

protected:
    void setWhyNoPrinter(const QString &why) { whyNoPrinter_ = why; }
    void choose(const DialogChoices &choices)
    {
        choices_ = choices;
        if (onDialogChoices)
            onDialogChoices(choices);
    }

private:
    DialogChoices choices_;
    QString jobName_ = QStringLiteral("Tapsel");
    QString whyNoPrinter_;
    QString chosenPrinter_;
};

} // namespace platform
