// What Tapsel tells the desktop about a print: what printed where, or why nothing did, and
// while a long print is composed, how far it is, with a way to cancel it.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace platform {
struct JobReport;
}

namespace Notices {

inline const QString kNothingPrinted = QStringLiteral("Nothing printed");
inline const QString kPrintCancelled = QStringLiteral("Print cancelled");
inline const QString kOwnerDidNotAnswer =
    QStringLiteral("The program with the selection did not answer.");
inline const QString kCancelAction = QStringLiteral("cancel");

// "Printed 3 pages on Office Laser"; "Printed 1 page on ...".
QString Printed(int pages, const QString &printer);
// "Printing page 120 of 889"; "Printing page 3" while the whole is not known.
QString Printing(int page, int of);

} // namespace Notices

// Milliseconds on a steady clock; a test puts its own clock here.
extern std::function<qint64()> PrintClockMs;

// After a print: what printed where, with the job's number, or why the queue refused it.
// replaces is the progress notification to replace, if any.
void NotifyPrinted(const platform::JobReport &report, int pages, quint32 replaces = 0);
// Why nothing printed, in a sentence.
void NotifyNothingPrinted(const QString &why, quint32 replaces = 0);
// The printer chosen for Tapsel has gone; another prints instead.
void NotifyChosenPrinterGone(const QString &gone, const QString &instead);

// The progress of one print: nothing for its first second, then the notification and the
// tray's line updated in place, at most a few times a second, with a Cancel action where the
// desktop offers actions.
class PrintProgress {
public:
    PrintProgress();
    ~PrintProgress();
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    // After each page: pages drawn so far, and how much of the text they hold (below 0
    // when unknown).
    void page(int drawn, double fraction);
    bool cancelled() const { return cancelled_; }
    // The progress notification, for the last word to replace; 0 when none was shown.
    quint32 notification() const { return id_; }

private:
    qint64 start_;
    qint64 shown_ = -1;
    quint32 id_ = 0;
    bool cancelled_ = false;
    bool status_ = false;
};
