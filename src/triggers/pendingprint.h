// Whether a print is under way; while it is, a second print must not start over it (a
// timer-driven one holds the user's clipboard aside, and every print composes in the
// palette's fields).
#pragma once

#include "common/printrun.h" // kPrintPendingLine

// A print is under way, or a dialog or message of one is open.
bool PrintPending();
