/*
 * Captures the front application's selection by posting a Copy keystroke, yielding a counted
 * number of times, then judging the clipboard against the text it held before. Around a capture,
 * the user's clipboard can be put aside in a WASTEfield and given back, with ClipboardAside tying
 * that to a scope. Module1::SentinelOnClipboard links the parts: RefuseEmptyOrSameCopy records the
 * change count when it writes the sentinel, and UserClipboardWorthKeeping trusts the sentinel only
 * while that count still matches.
 */
#include "printing/capture.h"

#include "common/module1.h"
#include "platform/services.h"
#include "platform/wastefield.h"
#include "printing/messages.h"
#include "printing/printnotice.h"
#include "printing/warningwindow.h"

#include <QWidget>

namespace {

// Plain text under any of its names; the X text targets say the same as text/plain.
bool isTextFormat(const QString &mime)
{
    static const QStringList xText{QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
                                   QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT")};
    // A prefix match, so a type such as text/plain with a charset parameter still counts as text.
    return mime.startsWith(QLatin1String(platform::kTextMime)) || xText.contains(mime);
}

} // namespace

bool UserClipboardWorthKeeping()
{
    platform::Clipboard &cb = platform::clipboard();
    // Anything besides plain text (a file list, a private type) is the user's data too.
    bool otherData = false;
    // One format that is not text is enough to set otherData; it never goes back to false.
    for (const QString &mime : cb.formats())
        otherData = otherData || !isTextFormat(mime);
    // Only the sentinel that Tapsel itself left there is no clipboard of the user's.
    const bool ownSentinel = Module1::SentinelOnClipboard &&
                             *Module1::SentinelOnClipboard == cb.changeCount() &&
                             cb.text() == Messages::kSentinel;
    // The change count must match as well, so a "1" that the user copied later still counts as the
    // user's.
    const bool worth = (cb.hasText() && !ownSentinel) || cb.hasPicture() || otherData;
    return worth;
}

Aside PutUserClipboardAside(platform::WASTEfield &field)
{
    platform::Clipboard &cb = platform::clipboard();
    if (!UserClipboardWorthKeeping())
        return Aside::Left;
    // The field is emptied first so that Paste replaces what it held instead of adding to it.
    field.setText(QString()); // one clipboard at a time, never joined
    field.Paste();
    // On an incomplete hand-over the field is cleared and the clipboard is not emptied, so the
    // user's data stays where it was.
    if (!cb.contentsWhole()) { // never taken without a whole copy of it
        field.setText(QString());
        return Aside::Incomplete;
    }
    cb.setText(QString());
    cb.close();
    return Aside::Saved;
}

void GiveUserClipboardBack(platform::WASTEfield &field, bool putBack)
{
    if (putBack) {
        field.setSelStart(0);
        field.setSelLength(int(field.Text().size()));
        field.Copy();
    }
    field.setText(QString());
}

ClipboardAside::ClipboardAside(platform::WASTEfield *field) : field_(field)
{
    // incomplete_ is set only here; with a null field nothing is put aside and incomplete() stays
    // false.
    if (field_)
        incomplete_ = PutUserClipboardAside(*field_) == Aside::Incomplete;
}

void ClipboardAside::giveBack()
{
    if (field_)
        GiveUserClipboardBack(*field_);
    // Cleared so that the destructor's call after an explicit giveBack() does nothing.
    field_ = nullptr;
}

std::optional<platform::CopiedText> SelectionInsteadOfCopy()
{
    platform::Clipboard *selection = platform::primarySelection();
    if (!selection)
        return std::nullopt;
    platform::CopiedText copy = selection->copiedText();
    selection->close();
    if (copy.text.isEmpty())
        return std::nullopt;
    return copy;
}

void RefuseClipboardNotHandedOver(const QString &front)
{
    platform::Processes &p = platform::processes();
    platform::framework().beep();
    p.BringProcessFront();
    platform::framework().messageBox(Messages::kClipboardOwnerSilent);
    p.SetProcessWithCreatorFront(front);
}

bool PostCopyKeystroke(const std::function<bool()> &stillWanted)
{
    platform::Processes &p = platform::processes();
    p.PostCommandKeyEvent(true);
    // Asked after Command down and before the C key; Command up is posted either way, so the
    // modifier is never left down.
    const bool wanted = !stillWanted || stillWanted();
    if (wanted) {
        p.PostKeyEvent(QStringLiteral("C"), 8, true);
        p.PostKeyEvent(QStringLiteral("C"), 8, false);
    }
    p.PostCommandKeyEvent(false);
    return wanted;
}

void CountedWait(long limit)
{
    long counter = 0;
    // A do-while, so at least one yield happens even when limit is zero or negative.
    do {
        ++counter;
        platform::framework().waitYield();
    } while (counter < limit);
}

long WaitLimit(const QString &frontCreator, long usual)
{
    return Module1::TextEquals(frontCreator, QStringLiteral("MSIE")) ? 300000 : usual;
}

CopyCheck CheckCopy(const QString &previousText)
{
    platform::Clipboard &cb = platform::clipboard();
    const bool hasText = cb.hasText();
    const QString text = cb.text();
    // Checked in this order: empty, the same as before, no text at all. Only a clipboard
    // that offers something else entirely reaches the last one.
    if (text.isEmpty() && (hasText || cb.formats().isEmpty()))
        return CopyCheck::Empty;
    if (hasText && Module1::TextEquals(text, previousText))
        return CopyCheck::SameMaterial;
    if (!hasText)
        return CopyCheck::NoText;
    return CopyCheck::Passed;
}

bool RefuseEmptyOrSameCopy(CopyCheck check, const QString &noTextMessage)
{
    platform::Processes &p = platform::processes();
    platform::Framework &f = platform::framework();
    switch (check) {
    case CopyCheck::Empty:
        p.BringProcessFront();
        f.beep();
        f.messageBox(noTextMessage);
        break;
    case CopyCheck::SameMaterial:
        f.beep();
        p.BringProcessFront();
        f.messageBox(Messages::kSameMaterialClickAgain);
        platform::clipboard().setText(Messages::kSentinel);
        platform::clipboard().close();
        // The count recorded here is what lets UserClipboardWorthKeeping pass over this sentinel
        // later.
        Module1::SentinelOnClipboard = platform::clipboard().changeCount();
        break;
    default:
        return false;
    }
    p.SetProcessWithCreatorFront(Module1::FrontMostApp);
    return true;
}

bool RefuseWhenTapselInFront(const QString &front, const std::function<void()> &first)
{
    if (!Module1::TextEquals(front, platform::processes().GetMyCreator()))
        return false;
    if (first)
        first();
    platform::framework().beep();
    platform::framework().messageBox(Messages::kNotActive);
    return true;
}

bool CaptureSelection(const CaptureWay &way, QWidget &palette)
{
    platform::Processes &p = platform::processes();
    // Read before the front changes and before the keystroke, so it is the baseline for CheckCopy.
    const QString previousText = platform::clipboard().text();
    if (way.toRecordedFront)
        p.SetProcessWithCreatorFront(Module1::FrontMostApp);
    const QString front = p.GetFrontProcessCreator();
    if (RefuseWhenTapselInFront(front))
        return false;
    // The stamped way records the front only after the Tapsel check, so Tapsel itself is never
    // recorded.
    if (!way.toRecordedFront)
        Module1::FrontMostApp = p.GetFrontProcessCreator();
    PostCopyKeystroke();
    CountedWait(WaitLimit(front, way.waitCount));

    const CopyCheck check = CheckCopy(previousText);
    // The notice comes before any refusal and only for the two no-text results.
    if ((check == CopyCheck::Empty || check == CopyCheck::NoText) &&
        platform::clipboard().ownerDidNotAnswer())
        NotifyNothingPrinted(Notices::kOwnerDidNotAnswer);
    if (RefuseEmptyOrSameCopy(check, way.noTextMessage))
        return false;
    // RefuseEmptyOrSameCopy returns false for NoText, so that case is handled here.
    if (check == CopyCheck::NoText) {
        platform::framework().beep();
        if (!way.toRecordedFront)
            p.BringProcessFront();
        NoSelectedTextWarning::Show(way.noTextMessage);
        palette.hide();
        return false;
    }
    return true;
}
