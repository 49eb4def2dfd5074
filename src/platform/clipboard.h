// The system clipboard (the X CLIPBOARD selection): what each backend offers (its formats,
// one format's bytes, whole snapshots), and above that, the same for every backend, plain text
// with CR line breaks and the copy as a print takes it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

struct ClipboardFormat {
    QString mime;
    QByteArray data;
    bool operator==(const ClipboardFormat &) const = default;
};
// Every format the clipboard offered, in the order it offered them.
using ClipboardContents = QList<ClipboardFormat>;

inline const char *const kTextMime = "text/plain";
// The names plain text goes by (X11's targets, and Wayland's, which carry them over), best
// first.
const QStringList &textTypes();

// A copy as a print takes it: the text, and the rich text offered with it as raw bytes, read
// together so that the clipboard can go back before the rich text is parsed.
struct CopiedText {
    QString text;           // CR line breaks
    ClipboardContents rich; // HTML, RTF and Qt's rich text, those on offer, in that order
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The MIME types on offer, without reading their data.
    virtual QStringList formats() = 0;
    // One format's bytes as offered; nullopt when it is not on offer or was not read whole
    // (its owner did not answer in time, or it is over the size limit).
    virtual std::optional<QByteArray> readFormat(const QString &mime) = 0;
    virtual void close() = 0;
    // Every format on offer; the X meta targets (TARGETS, TIMESTAMP, ...) are left out.
    virtual ClipboardContents contents() = 0;
    virtual void setContents(const ClipboardContents &contents) = 0;
    // Whether the last contents() held every format on offer, whole: false when the owner did
    // not answer in time or a format was over the size limit. Such a copy is no copy to give
    // back.
    virtual bool contentsWhole() = 0;
    // Moves on whenever the clipboard changes owner or contents, also when another program
    // sets it: two equal readings mean nobody set the clipboard in between.
    virtual quint64 changeCount() = 0;
    // Whether the clipboard's owner failed to answer a read since the event loop last turned.
    virtual bool ownerDidNotAnswer() { return false; }
    // The formats that carry one plain text (LF line breaks) on this side.
    virtual ClipboardContents textFormats(const QString &text);
    // The clipboard that answers now; one that routes between two answers with the side it
    // chose, so that each call below asks one side only.
    virtual Clipboard &answering() { return *this; }

    // The same rules for every backend.
    bool hasText();
    bool hasPicture();
    // Plain text with CR line breaks; empty when there is none.
    QString text();
    // Replaces every format by this one text (CR becomes LF on the way out).
    void setText(const QString &text);
    CopiedText copiedText();
};

} // namespace platform
