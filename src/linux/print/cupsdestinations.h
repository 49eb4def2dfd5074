// Which CUPS queue Tapsel prints on: the printer chosen for Tapsel, LPDEST, PRINTER and the
// default, asked of a CUPS that may not answer.
#pragma once

#include "platform/printservice.h"

#include <QElapsedTimer>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::cups {

// Qt's CUPS print engine sends the options listed under this key (name, value, ...) with the
// job.
inline constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What an instance of a queue (lpoptions -p queue/instance) asks of a job, as lp applies it: the
// sides, copies, orientation and paper become the printer's own, so that the dialogs show them
// and a choice made there still wins; every other option goes to CUPS with the job.
struct InstanceOptions {
    std::optional<QPrinter::DuplexMode> duplex;
    int copies = 0; // 0: not set
    std::optional<QPageLayout::Orientation> orientation;
    std::optional<QPageSize> paper;
    QStringList jobOptions; // name, value, name, value...
};
InstanceOptions ReadInstanceOptions(const QList<std::pair<QString, QString>> &options);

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
