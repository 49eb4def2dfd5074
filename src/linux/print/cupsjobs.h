// What CUPS did with the job just sent from this thread, asked of libcups itself: whether it
// took the job, its number in the queue, and cancelling it.
#pragma once

#include <QString>

namespace platform::cups {

struct CupsAnswer {
    bool refused = false;
    QString reason; // CUPS's own words when it refused
};

// CUPS's answer to the last request this thread made (the one that sent a job).
CupsAnswer lastCupsAnswer();

// The newest of this user's jobs on queue with that title; 0 when there is none.
int newestJob(const QString &queue, const QString &title);

// Cancels a job; true when CUPS did.
bool cancelJob(const QString &queue, int jobId);

} // namespace platform::cups
