/*
 * Builds the wording of print notices and sends them through the platform's notification service,
 * and only when Module1::NotifyAfterPrinting is set. PrintProgress reports a print while it runs.
 * It updates the tray's status line and one notification in place, and watches that notification's
 * Cancel action. Its notification id is handed to NotifyPrinted or the cancel notice, so the final
 * word replaces the progress notice instead of adding a second one.
 */
#include "printing/printnotice.h"

#include "common/module1.h"
#include "platform/services.h"

#include <QElapsedTimer>
#include <cmath>

// The clock starts on its first call, so times are measured from the first print.
std::function<qint64()> PrintClockMs = [] {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
};

namespace {

constexpr qint64 kQuietMs = 1000;  // a print shorter than this shows no progress
constexpr qint64 kBetweenMs = 250; // the least time between two updates

} // namespace

QString Notices::Printed(int pages, const QString &printer)
{
    // Only a count of exactly 1 takes the singular: 1 gives "Printed 1 page", and 0 gives "Printed
    // 0 pages".
    return QStringLiteral("Printed %1 %2 on %3")
        .arg(QString::number(pages), pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
             printer);
}

QString Notices::Printing(int page, int of)
{
    // An unknown total arrives as 0, which is below any page, so Printing(3, 0) gives "Printing
    // page 3".
    if (of < page)
        return QStringLiteral("Printing page %1").arg(page);
    return QStringLiteral("Printing page %1 of %2").arg(page).arg(of);
}

void NotifyPrinted(const platform::JobReport &report, int pages, quint32 replaces)
{
    if (!Module1::NotifyAfterPrinting)
        return;
    platform::Notifications &n = platform::notifications();
    // When the job was not sent and there is no refusal, a shown progress notice is closed so that
    // it does not stay on screen.
    if (!report.sent) {
        // Nothing drawn is nothing to tell; a refusal is.
        if (!report.refusal.isEmpty())
            n.notify(Notices::kNothingPrinted,
                     QStringLiteral("%1 refused the job: %2").arg(report.printer, report.refusal),
                     replaces);
        else if (replaces)
            n.close(replaces);
        return;
    }
    // The job number is added only when it is positive; otherwise the body is empty.
    const QString body =
        report.jobId > 0 ? QStringLiteral("CUPS job %1").arg(report.jobId) : QString();
    n.notify(Notices::Printed(pages, report.printer), body, replaces);
}

void NotifyChosenPrinterGone(const QString &gone, const QString &instead)
{
    if (Module1::NotifyAfterPrinting)
        platform::notifications().notify(
            QStringLiteral("Printer \"%1\" not found").arg(gone),
            QStringLiteral("Printing on \"%1\" instead.").arg(instead));
}

void NotifyNothingPrinted(const QString &why, quint32 replaces)
{
    if (Module1::NotifyAfterPrinting)
        platform::notifications().notify(Notices::kNothingPrinted, why, replaces);
}

PrintProgress::PrintProgress() : start_(PrintClockMs())
{
    // The notification service holds one action callback, so this replaces any earlier one. The id
    // check ignores actions on other notifications.
    platform::notifications().onAction = [this](quint32 id, const QString &key) {
        if (id == id_ && key == Notices::kCancelAction)
            cancelled_ = true;
    };
}

PrintProgress::~PrintProgress()
{
    // Cleared so that a later action cannot reach a destroyed object. The tray line is reset only
    // if this print set it.
    platform::notifications().onAction = nullptr;
    if (status_ && platform::services().dock)
        platform::dock().setStatus(QString());
}

void PrintProgress::page(int drawn, double fraction)
{
    const qint64 now = PrintClockMs();
    // With a 1000 ms quiet time and 250 ms between updates, pages at 400, 1100, 1200 and 1400 ms
    // show only at 1100 and 1400. shown_ stays at -1 until the first update.
    if (now - start_ < kQuietMs || (shown_ >= 0 && now - shown_ < kBetweenMs))
        return;
    shown_ = now;
    // The whole is estimated from how much of the text the pages so far hold.
    const int of = fraction > 0 ? qMax(drawn, int(std::lround(drawn / qMin(1.0, fraction)))) : 0;
    const QString line = Notices::Printing(drawn, of);
    if (platform::services().dock) {
        platform::dock().setStatus(line);
        status_ = true;
    }
    // The tray line is updated whatever the setting; the notification is sent only when notices
    // are enabled.
    if (!Module1::NotifyAfterPrinting)
        return;
    platform::Notifications &n = platform::notifications();
    QStringList actions;
    if (n.offersActions())
        actions << Notices::kCancelAction << QStringLiteral("Cancel");
    // On the first call id_ is 0, so a new notification is made. Later calls pass its id back and
    // update it in place.
    id_ = n.notify(line, QString(), id_, actions);
}
