// Which CUPS queue Tapsel prints on: the printer chosen for Tapsel, LPDEST, PRINTER and the
// default, asked of a CUPS that may not answer.
#pragma once

#include "platform/printservice.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

namespace platform::cups {

class CupsDestinations {
public:
    // The queue to print on, or empty with why set (empty too when there is simply no printer).
    // onGone hears once of a chosen printer that has gone, and of the queue used instead.
    QString choose(const QString &chosen, QString &why,
                   const std::function<void(const QString &, const QString &)> &onGone);
    QList<PrinterEntry> printers();
    // A printer on a CUPS destination; never the PDF file QPrinter falls back on.
    static std::shared_ptr<QPrinter> printerOn(const QString &destination);

private:
    bool cupsAnswers();
    void refuse(const QString &line);

    QString lastRefusal_;
    QElapsedTimer refusedAt_;
    QString reportedGone_;
    struct Question;
    std::shared_ptr<Question> pending_;
};

} // namespace platform::cups
