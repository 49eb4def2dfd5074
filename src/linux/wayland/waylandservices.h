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

// The clipboard of native programs, read and offered through data-control.
class WaylandClipboard : public Clipboard {
public:
    explicit WaylandClipboard(WaylandClient &client) : client_(client) {}

    bool hasText() override;
    bool hasPicture() override;
    QStringList formats() override;
    QString text() override;
    QByteArray styl() override;
    BlockLayout blockLayout() override;
    void setText(const QString &text) override;
    void close() override {}
    ClipboardContents contents() override;
    void setContents(const ClipboardContents &contents) override;
    bool contentsWhole() override { return whole_; }
    quint64 changeCount() override;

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
    std::optional<QByteArray> read(const QString &mime);
    // The rich text on offer as text, empty when none; ownFamily, when asked for, is the
    // document's own family that LibreOffice's RTF names.
    QString richPage(QString *ownFamily);
    // whole, when given, says whether every format was read whole.
    ClipboardContents all(WaylandClient::Selection which, bool *whole = nullptr);

    WaylandClient &client_;
    bool whole_ = true; // of the last contents()
    std::optional<Turn> turn_;
    int reading_ = 0; // reads under way, each of which may run the event loop
    std::unique_ptr<QObject> turnEnds_ = std::make_unique<QObject>();
};

// Where the program in front lives.
class FrontSide {
public:
    // x11Front: the X11 side's front program, empty when no X11 window has the focus.
    FrontSide(WaylandClient &client, std::function<QString()> x11Front);
    // The focused native program, or nullopt when an X11 one (or nothing native) is in front.
    std::optional<FocusedWindow> nativeFront();
    // Whether the user's clipboard is the Wayland one even for an X11 program: the X CLIPBOARD
    // is empty, or the compositor (the X window manager too) holds it only to carry the
    // Wayland clipboard over. Read and given back there, every Wayland type stays as it was.
    bool clipboardIsWaylands();

private:
    WaylandClient &client_;
    std::function<QString()> x11Front_;
    x11::Atoms atoms_;
};

class RoutedClipboard : public Clipboard {
public:
    RoutedClipboard(Clipboard &x11, WaylandClipboard &wayland, FrontSide &side)
        : x11_(x11), wayland_(wayland), side_(side)
    {
    }
    bool hasText() override { return route().hasText(); }
    bool hasPicture() override { return route().hasPicture(); }
    QStringList formats() override { return route().formats(); }
    QString text() override { return route().text(); }
    QByteArray styl() override { return route().styl(); }
    BlockLayout blockLayout() override { return route().blockLayout(); }
    void setText(const QString &text) override { route().setText(text); }
    void close() override { route().close(); }
    ClipboardContents contents() override;
    void setContents(const ClipboardContents &contents) override;
    bool contentsWhole() override { return !lastRead_ || lastRead_->contentsWhole(); }
    quint64 changeCount() override;

private:
    Clipboard &route();
    Clipboard *lastRead_ = nullptr; // the side of the last contents()
    Clipboard &x11_;
    WaylandClipboard &wayland_;
    FrontSide &side_;
    // The side each recent contents() came from, by a hash of what it returned.
    QList<std::pair<size_t, Clipboard *>> takenFrom_;
};

class RoutedProcesses : public Processes {
public:
    RoutedProcesses(Processes &x11, WaylandClient &client, WaylandClipboard &clipboard,
                    FrontSide &side)
        : x11_(x11), client_(client), clipboard_(clipboard), side_(side)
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
    WaylandClient &client_;
    WaylandClipboard &clipboard_;
    FrontSide &side_;
    std::optional<FocusedWindow> lastNative_;

    // One keystroke goes to one side, chosen when Command goes down.
    enum class Target { X11, Keys, Primary };
    bool commandDown_ = false;
    Target target_ = Target::X11;
};

} // namespace platform::wayland
