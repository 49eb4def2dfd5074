#include "linux/print/cupsdestinations.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "linux/print/libcups.h"
#include "platform/printerchoice.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::cups {

using desktop::platformWarning;

namespace {

constexpr auto kCupsPatience = std::chrono::seconds(5);

// A paper named as CUPS names it: a PPD's name ("A4", "Legal") or a self-describing one
// ("iso_a5_148x210mm", "na_index-4x6_4x6in", "custom_100x150mm").
std::optional<QPageSize> paperNamed(const QString &name)
{
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size{QPageSize::PageSizeId(id)};
        if (size.key().compare(name, Qt::CaseInsensitive) == 0)
            return size;
    }
    static const QRegularExpression measured(
        QStringLiteral(R"(_(\d+(?:\.\d+)?)x(\d+(?:\.\d+)?)(mm|in)$)"));
    const QRegularExpressionMatch m = measured.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
    if (size.isEmpty() || size.width() > 10000 || size.height() > 10000)
        return std::nullopt;
    const QPageSize paper(size, m.captured(3) == QLatin1String("mm") ? QPageSize::Millimeter
                                                                     : QPageSize::Inch);
    return paper.isValid() ? std::optional(paper) : std::nullopt;
}

struct CupsOption { // cups_option_t
    char *name;
    char *value;
};
struct CupsDest { // cups_dest_t
    char *name;
    char *instance;
    int isDefault;
    int numOptions;
    CupsOption *options;
};

// libcups's destinations.
struct Libcups {
    using GetDests = int (*)(CupsDest **);
    using GetNamedDest = CupsDest *(*)(void *, const char *, const char *);
    using FreeDests = void (*)(int, CupsDest *);
    GetDests getDests = libcupsFunction<GetDests>("cupsGetDests");
    GetNamedDest getNamedDest = libcupsFunction<GetNamedDest>("cupsGetNamedDest");
    FreeDests freeDests = libcupsFunction<FreeDests>("cupsFreeDests");
};

const Libcups &libcups()
{
    static const Libcups cups;
    return cups;
}

// The options lpoptions keeps for queue/instance, asked of libcups as lp asks it.
QList<std::pair<QString, QString>> lpoptionsOf(const QString &destination)
{
    const Libcups &cups = libcups();
    QList<std::pair<QString, QString>> options;
    if (!cups.getNamedDest || !cups.freeDests)
        return options;
    const QByteArray queue = destination.section(QChar('/'), 0, 0).toLocal8Bit();
    const QByteArray instance = destination.section(QChar('/'), 1).toLocal8Bit();
    CupsDest *dest = cups.getNamedDest(nullptr, queue.constData(), instance.constData());
    if (!dest)
        return options;
    for (int i = 0; i < dest->numOptions; ++i)
        options.append({QString::fromLocal8Bit(dest->options[i].name),
                        QString::fromLocal8Bit(dest->options[i].value)});
    cups.freeDests(1, dest);
    return options;
}

// Gives printer what the instance asks for.
void takeInstance(QPrinter &printer, const InstanceOptions &instance)
{
    if (instance.paper)
        printer.setPageSize(*instance.paper);
    if (instance.orientation)
        printer.setPageOrientation(*instance.orientation);
    if (instance.duplex)
        printer.setDuplex(*instance.duplex);
    if (instance.copies > 0)
        printer.setCopyCount(instance.copies);
    if (!instance.jobOptions.isEmpty())
        printer.printEngine()->setProperty(kCupsOptions, instance.jobOptions);
}

} // namespace

InstanceOptions ReadInstanceOptions(const QList<std::pair<QString, QString>> &options)
{
    InstanceOptions read;
    for (const auto &[name, value] : options) {
        const QString key = name.toLower();
        if (key == QLatin1String("sides")) {
            if (value == QLatin1String("one-sided"))
                read.duplex = QPrinter::DuplexNone;
            else if (value == QLatin1String("two-sided-long-edge"))
                read.duplex = QPrinter::DuplexLongSide;
            else if (value == QLatin1String("two-sided-short-edge"))
                read.duplex = QPrinter::DuplexShortSide;
        } else if (key == QLatin1String("copies")) {
            read.copies = qBound(0, value.toInt(), 999);
        } else if (key == QLatin1String("landscape")) {
            if (value.isEmpty() || value.compare(QLatin1String("false"), Qt::CaseInsensitive))
                read.orientation = QPageLayout::Landscape;
        } else if (key == QLatin1String("orientation-requested")) {
            // IPP's 4 and 5 turn the page; 3 and 6 keep it upright.
            if (value == QLatin1String("4") || value == QLatin1String("5"))
                read.orientation = QPageLayout::Landscape;
            else if (value == QLatin1String("3") || value == QLatin1String("6"))
                read.orientation = QPageLayout::Portrait;
        } else if (key == QLatin1String("media") || key == QLatin1String("pagesize") ||
                   key == QLatin1String("pageregion")) {
            // A paper Qt does not know stays the printer's own: Qt names the paper itself.
            for (const QString &part : value.split(QChar(',')))
                if (const auto paper = paperNamed(part.trimmed()))
                    read.paper = paper;
        } else if (key == QLatin1String("collate")) {
            // Qt sends its own Collate with several copies.
        } else if (!name.isEmpty()) {
            read.jobOptions << name << value;
        }
    }
    return read;
}

struct CupsDestinations::Question {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    int destinations = 0;
};

std::shared_ptr<QPrinter> CupsDestinations::printerOn(const QString &destination)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(destination);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat)
        return nullptr;
    printer->setDocName(QStringLiteral("Tapsel"));
    // Qt sends a job for queue/instance to the queue with none of the instance's options.
    if (destination.contains(QChar('/')))
        takeInstance(*printer, ReadInstanceOptions(lpoptionsOf(destination)));
    return printer;
}

QString CupsDestinations::choose(
    const QString &chosen, QString &why,
    const std::function<void(const QString &, const QString &)> &onGone)
{
    if (!cupsAnswers()) {
        if (pending_)
            why = QStringLiteral("The print service does not answer.");
        return QString();
    }
    PrinterWorld world;
    world.lpdest = qEnvironmentVariable("LPDEST");
    world.printer = qEnvironmentVariable("PRINTER");
    world.chosen = chosen;
    world.queues = QPrinterInfo::availablePrinterNames();
    // Qt's default printer is the lpoptions default, else the server's.
    world.lpoptionsDefault = QPrinterInfo::defaultPrinterName();
    const Destination d = ChooseDestination(world);
    if (!d.refusal.isEmpty()) {
        refuse(d.refusal);
        why = d.why;
    }
    // Once per choice while it is gone; the choice itself stays as the user made it.
    if (d.chosenGone && reportedGone_ != world.chosen) {
        reportedGone_ = world.chosen;
        platformWarning(QStringLiteral("The printer \"%1\" chosen for Tapsel is gone: "
                                       "printing on \"%2\" instead.")
                            .arg(world.chosen, d.queue));
        if (onGone)
            onGone(world.chosen, d.queue);
    } else if (!d.chosenGone) {
        reportedGone_.clear();
    }
    return d.queue;
}

QList<PrinterEntry> CupsDestinations::printers()
{
    QList<PrinterEntry> list;
    if (!cupsAnswers())
        return list;
    const QString byDefault = QPrinterInfo::defaultPrinterName();
    for (const QString &name : QPrinterInfo::availablePrinterNames()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        list.append(
            {name, info.description().isEmpty() ? name : info.description(), name == byDefault});
    }
    return list;
}

// libcups gives up on a server that takes connections but never answers (a hung cupsd, a
// print server out of reach) only after minutes, and Qt asks it several times for one
// printer. So CUPS is first asked for its destinations on a thread of its own, with a few
// seconds' patience; a question left unanswered is not asked again until it is answered.
// Until CUPS answers there is no printer. The thread touches no Qt, so that Qt's CUPS
// support still starts on the main thread.
bool CupsDestinations::cupsAnswers()
{
    const Libcups &cups = libcups();
    if (!cups.getDests || !cups.freeDests)
        return true; // Qt has no CUPS to ask either, and says so at once

    if (pending_) {
        std::lock_guard lock(pending_->mutex);
        if (!pending_->answered)
            return false;
    }
    auto question = std::make_shared<Question>();
    std::thread([question, getDests = cups.getDests, freeDests = cups.freeDests] {
        CupsDest *dests = nullptr;
        const int count = getDests(&dests);
        freeDests(count, dests);
        std::lock_guard lock(question->mutex);
        question->answered = true;
        question->destinations = count;
        question->done.notify_all();
    }).detach();
    std::unique_lock lock(question->mutex);
    if (!question->done.wait_for(lock, kCupsPatience, [&] { return question->answered; })) {
        pending_ = question;
        return false;
    }
    pending_.reset();
    return question->destinations > 0;
}

// One line per print: the dialogs' way asks for the printer twice within moments.
void CupsDestinations::refuse(const QString &line)
{
    if (line != lastRefusal_ || !refusedAt_.isValid() || refusedAt_.hasExpired(2000))
        platformWarning(line);
    lastRefusal_ = line;
    refusedAt_.start();
}

} // namespace platform::cups
