/*
 * Asks libcups, through functions looked up by name once, what CUPS answered to this thread's last
 * request, which of the user's jobs match a title, and how to cancel one. Each function answers
 * not refused, 0 or false when libcups or the function it needs is missing. Queue names are cut at
 * the first '/', so an instance such as "office/duplex" addresses "office".
 */
#include "linux/print/cupsjobs.h"

#include "linux/print/libcups.h"

#include <QByteArray>

#include <ctime>

namespace platform::cups {

namespace {

// Read through the array cupsGetJobs returns, so its fields must keep libcups 2's order and types.
struct CupsJob { // cups_job_t of libcups 2
    int id;
    char *dest;
    char *title;
    char *user;
    char *format;
    int state;
    int size;
    int priority;
    time_t completedTime;
    time_t creationTime;
    time_t processingTime;
};

struct Libcups {
    template <typename F> static F find(const char *name) { return libcupsFunction<F>(name); }
    int (*lastError)() = find<int (*)()>("cupsLastError");
    const char *(*lastErrorString)() = find<const char *(*)()>("cupsLastErrorString");
    int (*getJobs)(CupsJob **, const char *, int,
                   int) = find<int (*)(CupsJob **, const char *, int, int)>("cupsGetJobs");
    void (*freeJobs)(int, CupsJob *) = find<void (*)(int, CupsJob *)>("cupsFreeJobs");
    int (*cancel)(const char *, int) = find<int (*)(const char *, int)>("cupsCancelJob");
};

const Libcups &cups()
{
    // Looked up on first use only, and shared by every later call.
    static const Libcups lib;
    return lib;
}

constexpr int kFirstIppError = 0x0400; // client-error-bad-request; below are successes
constexpr int kAllJobs = -1;           // CUPS_WHICHJOBS_ALL

} // namespace

CupsAnswer lastCupsAnswer()
{
    CupsAnswer answer;
    if (!cups().lastError)
        return answer;
    // Codes from client-error-bad-request up count as refusals, and only then is CUPS's text read.
    answer.refused = cups().lastError() >= kFirstIppError;
    if (answer.refused && cups().lastErrorString)
        answer.reason = QString::fromUtf8(cups().lastErrorString());
    return answer;
}

int newestJob(const QString &queue, const QString &title)
{
    if (!cups().getJobs || !cups().freeJobs)
        return 0;
    CupsJob *jobs = nullptr;
    const QByteArray name = queue.section(QChar('/'), 0, 0).toLocal8Bit();
    // The 1 asks for this user's jobs only; a count of 0 or less leaves the loop empty and newest
    // at 0.
    const int count = cups().getJobs(&jobs, name.constData(), 1, kAllJobs);
    const QByteArray wanted = title.toLocal8Bit();
    int newest = 0;
    // Of several jobs with the same title, the highest id wins.
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > newest && jobs[i].title && wanted == jobs[i].title)
            newest = jobs[i].id;
    cups().freeJobs(count, jobs);
    return newest;
}

bool cancelJob(const QString &queue, int jobId)
{
    // An id of 0, newestJob's answer for no job, is never sent to CUPS.
    if (!cups().cancel || jobId <= 0)
        return false;
    return cups().cancel(queue.section(QChar('/'), 0, 0).toLocal8Bit().constData(), jobId) != 0;
}

} // namespace platform::cups
