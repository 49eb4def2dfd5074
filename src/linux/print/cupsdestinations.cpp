#include "linux/print/cupsdestinations.h"

#include "linux/desktop/syslogdiagnostics.h"
#include "platform/printerchoice.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace platform::cups {

using desktop::platformWarning;

namespace {

constexpr auto kCupsPatience = std::chrono::seconds(5);

} // namespace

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
    using GetDests = int (*)(void **);
    using FreeDests = void (*)(int, void *);
    struct Libcups {
        void *handle = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
        GetDests getDests = handle ? GetDests(dlsym(handle, "cupsGetDests")) : nullptr;
        FreeDests freeDests = handle ? FreeDests(dlsym(handle, "cupsFreeDests")) : nullptr;
    };
    static const Libcups cups;
    if (!cups.getDests || !cups.freeDests)
        return true; // Qt has no CUPS to ask either, and says so at once

    if (pending_) {
        std::lock_guard lock(pending_->mutex);
        if (!pending_->answered)
            return false;
    }
    auto question = std::make_shared<Question>();
    std::thread([question, getDests = cups.getDests, freeDests = cups.freeDests] {
        void *dests = nullptr;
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
