// One print at a time. A timer-driven print holds the user's clipboard aside from its save to
// its last step, and every print composes in the palette's fields: a request that comes while
// one is under way is ignored, with a line in the event log.
#pragma once

#include <QtGlobal>

// The event-log line of a print request that came while a print was under way.
inline const char *const kPrintPendingLine = "Print in progress: request ignored";

struct PrintRun {
    // A timer-driven print, from its save to its last step, through every nested event loop.
    bool noStamp = false;
    quint64 run = 0; // moves on at every start and end of a timer-driven print
    // Stamped and note prints whose handler runs.
    int scoped = 0;
    // The next stamped or note print gives the user's clipboard back (as the tray and the
    // command line start them; the palette's own buttons leave the copy on it).
    bool giveClipboardBack = false;

    // The one check of whether a print is under way: a timer-driven one from its save to its
    // last step, a stamped or note one while its handler runs, or any print's dialog or message
    // open. Another print request meanwhile is ignored.
    bool underWay() const;
    // True, with the event-log line, while a print is under way.
    bool ignored() const;
};

// A stamped or note print under way for the scope's lifetime.
class PrintScope {
public:
    explicit PrintScope(PrintRun &run) : run_(run) { ++run_.scoped; }
    ~PrintScope() { --run_.scoped; }
    PrintScope(const PrintScope &) = delete;
    PrintScope &operator=(const PrintScope &) = delete;

private:
    PrintRun &run_;
};
