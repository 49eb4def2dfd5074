// Which CUPS queue a print goes to: lp's order with Tapsel's own choice in it. Pure, so that
// every row of environment, choice and defaults can be checked without CUPS.
#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace platform {

struct PrinterWorld {
    QString lpdest;           // the environment's LPDEST
    QString printer;          // the environment's PRINTER
    QString chosen;           // Tapsel's own choice; empty for none
    QString lpoptionsDefault; // the user's default from lpoptions
    QString systemDefault;    // the server's default
    QStringList queues;       // the destinations CUPS lists ("queue" or "queue/instance")
};

struct Destination {
    QString queue;           // empty: print nothing
    QString refusal;         // why nothing prints when the environment names no queue
    QString why;             // the same in a sentence for the user
    bool chosenGone = false; // Tapsel's choice is no queue (any more) and was passed over
};

// LPDEST, then PRINTER (its old default "lp" passed over), as lp takes them: a name there
// that is no queue prints nothing. Then Tapsel's choice, the lpoptions default, the system
// default, and the first queue listed; a choice that has gone is passed over.
Destination ChooseDestination(const PrinterWorld &world);

// Whether text can name a CUPS queue (with an instance after a slash): printable, without
// spaces, quotes, '#', '?' or backslashes, shorter than 128 bytes.
bool IsQueueName(const QString &text);

// What the user last chose in the Print and Page Setup dialogs, offered the next time.
struct DialogChoices {
    QString printer; // the queue they were chosen for
    // The Print dialog's; none until copies is set.
    int copies = 0;
    int duplex = 0; // none, automatic, long side, short side
    int pagesPerSheet = 1;
    int colorMode = 1; // grayscale 0, colour 1
    // The page's; none until paper is set.
    QSizeF paper;        // points, as in portrait
    int orientation = 0; // portrait 0, landscape 1
    QMarginsF margins;   // points
    bool hasPrint() const { return copies > 0; }
    bool hasPage() const { return paper.isValid() && !paper.isEmpty(); }
    bool operator==(const DialogChoices &) const = default;
};

// One line of "key=value" fields joined by ';', values percent-encoded.
QString EncodeDialogChoices(const DialogChoices &choices);
// Whatever of the line makes sense: a field out of range, or a part (the Print dialog's, the
// page's) with any field missing or wrong, stays unchosen.
DialogChoices DecodeDialogChoices(const QString &line);

} // namespace platform
