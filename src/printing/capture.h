// The capture that the stamped and note commands do inside one handler: the Copy keystroke,
// a counted wait, and the checks of what the clipboard then holds.
#pragma once

#include "platform/clipboard.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {
class WASTEfield;
}

// Saved: every format of the user's clipboard put aside in field, and the clipboard emptied;
// Left: nothing worth keeping on it; Incomplete: its owner could not hand it over whole, so it
// was left as it is, and nothing may take it.
enum class Aside { Saved, Left, Incomplete };
Aside PutUserClipboardAside(platform::WASTEfield &field);
// Whether the clipboard holds anything of the user's: any text but the sentinel Tapsel itself
// left there, a picture, or any other data.
bool UserClipboardWorthKeeping();
// Puts the clipboard kept in field back when putBack says so; the field is empty afterwards.
void GiveUserClipboardBack(platform::WASTEfield &field, bool putBack = true);

// The user's clipboard aside for a scope (when a field is given), back at its end or at
// giveBack(), whichever comes first.
class ClipboardAside {
public:
    explicit ClipboardAside(platform::WASTEfield *field);
    ~ClipboardAside() { giveBack(); }
    ClipboardAside(const ClipboardAside &) = delete;
    ClipboardAside &operator=(const ClipboardAside &) = delete;
    void giveBack();
    // The clipboard could not be put aside whole: no copy may be made.
    bool incomplete() const { return incomplete_; }

private:
    platform::WASTEfield *field_;
    bool incomplete_ = false;
};

// What is selected now (X11's PRIMARY), read as a copy would be but without a Copy keystroke
// and without touching the clipboard: what prints when the clipboard cannot be put aside
// whole. nullopt when no text is selected there, or the desktop keeps no such selection.
std::optional<platform::CopiedText> SelectionInsteadOfCopy();

// The refusal when the user's clipboard could not be put aside whole: the beep and the message
// that its owner did not answer, then the front handed to front. Nothing is copied.
void RefuseClipboardNotHandedOver(const QString &front);

// Command down, "C" (key code 8) down and up, Command up, to the front application.
// Posting Command may wait for the user to let go of the hot key; stillWanted, when given,
// is asked after it, and when it says no only Command up follows. False then.
bool PostCopyKeystroke(const std::function<bool()> &stillWanted = {});

// limit yields, one per iteration; the clipboard is not looked at meanwhile.
void CountedWait(long limit);

// 300000 for "MSIE", the usual count for any other application.
long WaitLimit(const QString &frontCreator, long usual);

enum class CopyCheck { Empty, SameMaterial, NoText, Passed };

// What came of the copy, compared with the clipboard's text before the keystroke. An empty
// clipboard counts as empty text; a clipboard holding only other kinds of data has no text.
CopyCheck CheckCopy(const QString &previousText);

// The empty-text and same-material refusals, whole: Tapsel to the front, the beep and the
// message, the sentinel "1" on the clipboard after the second, the front handed back.
// True when check was one of them.
bool RefuseEmptyOrSameCopy(CopyCheck check, const QString &noTextMessage);

// Tapsel itself in front: there is no selection of another program to copy. Beeps and asks
// the user to click the window to print from; true when front is Tapsel. first, when given,
// runs before the beep.
bool RefuseWhenTapselInFront(const QString &front, const std::function<void()> &first = {});

// The ways the stamped and note commands' captures differ.
struct CaptureWay {
    long waitCount = 200000; // for any application but "MSIE"
    QString noTextMessage;
    // The note command hands the front back to the application it recorded and warns from
    // there; the stamped commands record the application in front and come forward to warn.
    bool toRecordedFront = false;
};

// The capture whole: the Copy keystroke to the front application, the counted wait, the
// checks and their refusals and warnings (palette hidden after the no-text one). True when
// the clipboard holds new text to print.
bool CaptureSelection(const CaptureWay &way, QWidget &palette);
