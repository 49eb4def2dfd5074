// The clipboard outlives Tapsel: when Tapsel quits while it owns the clipboard it gave back,
// the clipboard manager keeps it where one runs and takes it (SAVE_TARGETS), otherwise a small
// process of Tapsel's own (tapsel-keep-clipboard) serves every format byte for byte until
// another program takes the clipboard.
#pragma once

#include "platform/clipboard.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct xcb_connection_t;

namespace platform::desktop {

// What goes from Tapsel to its keeper: every format, length-prefixed.
QByteArray encodeContents(const ClipboardContents &contents);
// nullopt for bytes that are not a whole encoding.
std::optional<ClipboardContents> decodeContents(const QByteArray &bytes);

// Called once the event loop has ended: when Tapsel owns the X CLIPBOARD, it is offered to the
// clipboard manager, if one runs; when none takes it, or Tapsel owns the Wayland clipboard, its
// contents go to a keeper. Returns at once otherwise.
void keepClipboardAfterExit();

// Where a keeper serves: the X CLIPBOARD, or the Wayland clipboard through data-control.
enum class KeeperSide { X11, Wayland };

// Starts the keeper program with these contents and waits (bounded) until it holds the
// clipboard. False, with a log line, when it could not.
bool startKeeper(const QString &program, KeeperSide side, const ClipboardContents &contents);

// The keeper's work: takes the CLIPBOARD selection and answers every request for it until
// another program takes it or the display goes. Returns the process's exit status; ready runs
// once the clipboard is held.
int serveX11Clipboard(const ClipboardContents &contents, const std::function<void()> &ready);
// The same on Wayland; needs a QCoreApplication.
int serveWaylandClipboard(const ClipboardContents &contents, const std::function<void()> &ready);

} // namespace platform::desktop
