// The clipboard and the keystrokes in a Wayland session where the compositor offers
// data-control: each call goes to the X11 service when an X11 program (or Tapsel) is in front
// with a clipboard of X11's own, and to the Wayland client otherwise. Contents taken from one
// side go back to that side.
#pragma once

#include "linux/wayland/swayipc.h"
#include "linux/wayland/waylandclient.h"
#include "linux/x11/x11util.h"
#include "platform/clipboard.h"
#include "platform/processes.h"

#include <QDeadlineTimer>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace platform::wayland {

// The clipboard of native programs (or what they have selected, the primary selection), read
// and offered through data-control.
class WaylandClipboard : public Clipboard {
public:
    explicit WaylandClipboard(WaylandClient &client,
                              WaylandClient::Selection which = WaylandClient::Selection::Clipboard)
        : client_(client), which_(which)
    {
    }

    QStringList formats() override;
    std::optional<QByteArray> readFormat(const QString &mime) override;
    void close() override {}
    ClipboardContents contents() override;
    void setContents(const ClipboardContents &contents) override;
    bool contentsWhole() override { return whole_; }
    quint64 changeCount() override;
    // Plain text under each of the names that Wayland's and X11's programs ask for.
    ClipboardContents textFormats(const QString &text) override;

    // Every format of what is selected (the primary selection) becomes the clipboard.
    bool copyPrimary();

private:
    // What one turn of the event loop learnt of one clipboard: each type is read at most once,
    // and all of it within one deadline (a whole save, a whole check of a copy).
    struct Turn {
        quint64 changes = 0; // the clipboard it is about
        QDeadlineTimer deadline;
        QHash<QString, WaylandClient::Read> read;
        bool lapsed = false; // an answer lapsed: the rest get short waits
    };
    Turn &turn();
    void endTurnLater();
    WaylandClient::Read readOnce(const QString &mime);
    // whole, when given, says whether every format was read whole.
    ClipboardContents all(WaylandClient::Selection which, bool *whole = nullptr);

    WaylandClient &client_;
    WaylandClient::Selection which_;
    bool whole_ = true; // of the last contents()
    std::optional<Turn> turn_;
    int reading_ = 0; // reads under way, each of which may run the event loop
    std::unique_ptr<QObject> turnEnds_ = std::make_unique<QObject>();
};

// Where the program in front lives, as the routing asks it.
class Sides {
public:
    virtual ~Sides() = default;
    // The focused native program, or nullopt when an X11 one (or nothing native) is in front.
    virtual std::optional<FocusedWindow> nativeFront() = 0;
    // Whether the user's clipboard is the Wayland one even for an X11 program: the X CLIPBOARD
    // is empty, or the compositor (the X window manager too) holds it only to carry the
    // Wayland clipboard over. Read and given back there, every Wayland type stays as it was.
    virtual bool clipboardIsWaylands() = 0;
};

// Where what is selected lives: with the program in front, whoever holds the clipboard.
class SelectionSide : public Sides {
public:
    explicit SelectionSide(Sides &front) : front_(front) {}
    std::optional<FocusedWindow> nativeFront() override { return front_.nativeFront(); }
    bool clipboardIsWaylands() override { return false; }

private:
    Sides &front_;
};

// What the routing asks of the native side for a copy: keys, the primary selection, the front.
class NativeInput {
public:
    virtual ~NativeInput() = default;
    // A key of the user's keymap, by keysym, on a virtual keyboard; false when none can be sent.
    virtual bool key(uint32_t keysym, bool down) = 0;
    // What is selected (the primary selection) becomes the clipboard.
    virtual bool copyPrimary() = 0;
    // Whether this program's copy must come from what is selected: a terminal takes Ctrl+C as
    // an interrupt, and a program that cannot be told may be one.
    virtual bool copiesFromPrimary(const FocusedWindow &front) = 0;
    // The window to the front: true or false as the compositor answered, nullopt when it
    // offers no way to ask.
    virtual std::optional<bool> activate(const FocusedWindow &window) = 0;
};

class FrontSide : public Sides {
public:
    // x11Front: the X11 side's front program, empty when no X11 window has the focus.
    FrontSide(WaylandClient &client, std::function<QString()> x11Front);
    std::optional<FocusedWindow> nativeFront() override;
    bool clipboardIsWaylands() override;

private:
    WaylandClient &client_;
    std::function<QString()> x11Front_;
    x11::Atoms atoms_;
};

// The native side of a session whose compositor speaks data-control: Tapsel's own client, sway's
// IPC or KWin.
class WaylandInput : public NativeInput {
public:
    WaylandInput(WaylandClient &client, WaylandClipboard &clipboard)
        : client_(client), clipboard_(clipboard)
    {
    }
    bool key(uint32_t keysym, bool down) override { return client_.key(keysym, down); }
    bool copyPrimary() override { return clipboard_.copyPrimary(); }
    bool copiesFromPrimary(const FocusedWindow &front) override;
    std::optional<bool> activate(const FocusedWindow &window) override;

private:
    WaylandClient &client_;
    WaylandClipboard &clipboard_;
};

class RoutedClipboard : public Clipboard {
public:
    RoutedClipboard(Clipboard &x11, Clipboard &wayland, Sides &side)
        : x11_(x11), wayland_(wayland), side_(side)
    {
    }
    QStringList formats() override { return route().formats(); }
    std::optional<QByteArray> readFormat(const QString &mime) override
    {
        return route().readFormat(mime);
    }
    void close() override { route().close(); }
    ClipboardContents contents() override;
    void setContents(const ClipboardContents &contents) override;
    bool contentsWhole() override { return !lastRead_ || lastRead_->contentsWhole(); }
    quint64 changeCount() override;
    Clipboard &answering() override { return route(); }

private:
    Clipboard &route();
    Clipboard *lastRead_ = nullptr; // the side of the last contents()
    Clipboard &x11_;
    Clipboard &wayland_;
    Sides &side_;
    // The side each recent contents() came from, by a hash of what it returned.
    QList<std::pair<size_t, Clipboard *>> takenFrom_;
    // X11's changes that count: not those of the compositor carrying the Wayland clipboard
    // over to X11, Tapsel's own claims among them.
    quint64 x11Changes_ = 0;
    quint64 x11Seen_ = 0;
};

class RoutedProcesses : public Processes {
public:
    RoutedProcesses(Processes &x11, NativeInput &native, Sides &side)
        : x11_(x11), native_(native), side_(side)
    {
    }
    QString GetFrontProcessCreator() override;
    QString GetMyCreator() override { return x11_.GetMyCreator(); }
    int PostCommandKeyEvent(bool down) override;
    int PostKeyEvent(const QString &key, int keyCode, bool down) override;
    int BringProcessFront() override { return x11_.BringProcessFront(); }
    int SetProcessWithCreatorFront(const QString &creator) override;

private:
    Processes &x11_;
    NativeInput &native_;
    Sides &side_;
    std::optional<FocusedWindow> lastNative_;

    // One keystroke goes to one side, chosen when Command goes down.
    enum class Target { X11, Keys, Primary };
    bool commandDown_ = false;
    Target target_ = Target::X11;
};

} // namespace platform::wayland
