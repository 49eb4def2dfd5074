// The routing of a Wayland session, on recording stand-ins for both sides: which side gets the
// Copy keystroke (a native terminal copies what is selected, with no keys), which side's
// clipboard is read, and that contents go back to the side they came from. And sway's IPC,
// through which the side is found, against a stand-in for sway.
#include "linux/wayland/swayipc.h"
#include "linux/wayland/waylandservices.h"
#include "support/fakes.h"
#include "support/rows.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

using platform::ClipboardContents;
using platform::wayland::FocusedWindow;
using platform::wayland::RoutedClipboard;
using platform::wayland::RoutedProcesses;

namespace {

struct FakeSides : platform::wayland::Sides {
    std::optional<FocusedWindow> nativeFront() override { return native; }
    bool clipboardIsWaylands() override { return waylandClipboard; }
    std::optional<FocusedWindow> native;
    bool waylandClipboard = false;
};

struct FakeNative : platform::wayland::NativeInput {
    bool key(uint32_t keysym, bool down) override
    {
        if (!keyboard)
            return false;
        keys.append(QStringLiteral("%1-%2").arg(keysym).arg(down ? "down" : "up"));
        return true;
    }
    bool copyPrimary() override
    {
        ++primaryCopies;
        return true;
    }
    bool copiesFromPrimary(const FocusedWindow &) override { return terminal; }
    std::optional<bool> activate(const FocusedWindow &window) override
    {
        activated.append(window.appId);
        return true;
    }
    bool keyboard = true;
    bool terminal = false;
    QStringList keys;
    int primaryCopies = 0;
    QStringList activated;
};

FocusedWindow native(const QString &appId)
{
    FocusedWindow w;
    w.found = true;
    w.appId = appId;
    return w;
}

// Both sides of a session, and the routing over them.
struct Session {
    fakes::Journal journal;
    fakes::FakeClipboard x11Clipboard{journal}, waylandClipboard{journal};
    fakes::FakeDesktop x11{journal, x11Clipboard};
    FakeSides sides;
    FakeNative input;
    RoutedClipboard clipboard{x11Clipboard, waylandClipboard, sides};
    RoutedProcesses processes{x11, input, sides};

    // Command+C, as the print posts it.
    void copyKeystroke()
    {
        processes.PostCommandKeyEvent(true);
        processes.PostKeyEvent(QStringLiteral("C"), 8, true);
        processes.PostKeyEvent(QStringLiteral("C"), 8, false);
        processes.PostCommandKeyEvent(false);
    }
};

const QString kControl = QString::number(XKB_KEY_Control_L), kC = QString::number(XKB_KEY_c);

struct KeystrokeCase {
    const char *name;
    std::optional<FocusedWindow> front;
    bool terminal;
    bool keyboard;
    QStringList nativeKeys, x11Keys;
    int primaryCopies;
};
void PrintTo(const KeystrokeCase &c, std::ostream *os) { *os << c.name; }

class CopyKeystroke : public testing::TestWithParam<KeystrokeCase> {};

} // namespace

TEST_P(CopyKeystroke, GoesToTheSideInFront)
{
    const KeystrokeCase &c = GetParam();
    Session s;
    s.sides.native = c.front;
    s.input.terminal = c.terminal;
    s.input.keyboard = c.keyboard;
    s.copyKeystroke();
    EXPECT_EQ(s.input.keys, c.nativeKeys);
    EXPECT_EQ(s.x11.keys, c.x11Keys);
    EXPECT_EQ(s.input.primaryCopies, c.primaryCopies);
    EXPECT_EQ(s.processes.GetFrontProcessCreator(), c.front ? c.front->appId : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Fronts, CopyKeystroke,
    testing::Values(
        KeystrokeCase{
            "a native terminal: what is selected, no keys", native("foot"), true, true, {}, {}, 1},
        KeystrokeCase{"a native editor: Ctrl+C on the virtual keyboard",
                      native("org.gnome.TextEditor"),
                      false,
                      true,
                      {kControl + "-down", kC + "-down", kC + "-up", kControl + "-up"},
                      {},
                      0},
        KeystrokeCase{
            "no virtual keyboard: what is selected", native("mousepad"), false, false, {}, {}, 1},
        KeystrokeCase{"an X11 program: X11's keys",
                      std::nullopt,
                      false,
                      true,
                      {},
                      {"cmd-down", "C/8-down", "C/8-up", "cmd-up"},
                      0}),
    RowName());

TEST(Routing, TheClipboardIsReadWhereTheUserHasItAndGoesBackWhereItCameFrom)
{
    Session s;
    s.x11Clipboard.setPlain(QStringLiteral("X11's own"));
    s.waylandClipboard.data = {{"text/plain;charset=utf-8", "Wayland's"},
                               {"application/x-private", "private"}};

    // An X11 program in front with a clipboard of X11's own.
    EXPECT_EQ(s.clipboard.text(), "X11's own");
    // The window manager holds the X CLIPBOARD only to carry Wayland's over: Wayland's is read.
    s.sides.waylandClipboard = true;
    EXPECT_EQ(s.clipboard.text(), "Wayland's");
    const ClipboardContents saved = s.clipboard.contents();
    EXPECT_EQ(saved, s.waylandClipboard.data);

    // The copy moved the clipboard to X11 (an X11 program's copy): what was put aside goes
    // back to Wayland, every type; Tapsel's own text goes where the user is now.
    s.sides.waylandClipboard = false;
    s.waylandClipboard.setPlain(QString());
    s.clipboard.setContents(saved);
    EXPECT_EQ(s.waylandClipboard.data, saved);
    EXPECT_EQ(s.x11Clipboard.text(), "X11's own");
    s.clipboard.setText(QStringLiteral("emptied"));
    EXPECT_EQ(s.x11Clipboard.text(), "emptied");
    EXPECT_EQ(s.waylandClipboard.data, saved);

    // A native program in front: its side, whatever X11 holds.
    s.sides.native = native(QStringLiteral("foot"));
    EXPECT_EQ(s.clipboard.text(), "Wayland's");
    EXPECT_EQ(s.clipboard.formats(),
              (QStringList{"text/plain;charset=utf-8", "application/x-private"}));
    // The front handed back to the native program it was, through the compositor.
    s.processes.GetFrontProcessCreator();
    s.sides.native.reset();
    EXPECT_EQ(s.processes.SetProcessWithCreatorFront(QStringLiteral("foot")), 0);
    EXPECT_EQ(s.input.activated, QStringList{"foot"});
}

// What is selected belongs to the program in front, whoever carries the clipboard.
TEST(Routing, TheSelectionIsReadOnTheSideOfTheProgramInFront)
{
    Session s;
    fakes::FakeClipboard x11Primary{s.journal}, waylandPrimary{s.journal};
    platform::wayland::SelectionSide side(s.sides);
    RoutedClipboard primary{x11Primary, waylandPrimary, side};
    x11Primary.setPlain(QStringLiteral("selected in an X11 program"));
    waylandPrimary.setPlain(QStringLiteral("selected in a native one"));

    s.sides.waylandClipboard = true; // the clipboard is Wayland's; the selection still X11's
    EXPECT_EQ(primary.copiedText().text, "selected in an X11 program");
    s.sides.native = native(QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(primary.copiedText().text, "selected in a native one");
}

namespace {

// sway's answer to one command, as a stand-in serves it.
struct SwayAnswer {
    const char *name;
    int byteEveryMs; // -1: the whole reply at once; -2: never a word
    bool success;    // what swayCommand says
};
void PrintTo(const SwayAnswer &a, std::ostream *os) { *os << a.name; }

// A child process listening on a socket of its own, as sway does at SWAYSOCK; it answers the
// first connection as ANSWER says.
pid_t fakeSway(const QString &path, const SwayAnswer &answer)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0)
        return -1;
    if (::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(server, 1) != 0) {
        ::close(server);
        return -1;
    }
    const QByteArray payload = "[{\"success\":true}]";
    QByteArray reply = "i3-ipc";
    const quint32 header[2] = {qToLittleEndian(quint32(payload.size())), 0};
    reply.append(reinterpret_cast<const char *>(header), sizeof header);
    reply.append(payload);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int client = ::accept(server, nullptr, nullptr);
        const auto send = [client](const char *bytes, size_t size) {
            [[maybe_unused]] const ssize_t n = ::write(client, bytes, size);
        };
        if (answer.byteEveryMs == -1)
            send(reply.constData(), size_t(reply.size()));
        for (qsizetype i = 0; answer.byteEveryMs >= 0 && i < reply.size(); ++i) {
            ::usleep(useconds_t(answer.byteEveryMs) * 1000);
            send(reply.constData() + i, 1);
        }
        ::sleep(5);
        ::_exit(0);
    }
    ::close(server);
    return pid;
}

} // namespace

class SwayRequest : public testing::TestWithParam<SwayAnswer> {};

// Each byte of a trickled reply comes well within a second, the whole reply does not: one
// deadline for the whole request, so a stalled sway cannot hold Tapsel for long.
TEST_P(SwayRequest, EndsWithinOneDeadline)
{
    const SwayAnswer &answer = GetParam();
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
    const pid_t sway = fakeSway(path, answer);
    ASSERT_GT(sway, 0);
    const QByteArray before = qgetenv("SWAYSOCK");
    qputenv("SWAYSOCK", QFile::encodeName(path));
    EXPECT_EQ(platform::wayland::swayCommand(QStringLiteral("nop")), answer.success);
    qputenv("SWAYSOCK", before);
    ::kill(sway, SIGKILL);
    ::waitpid(sway, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, SwayRequest,
                         testing::Values(SwayAnswer{"the reply at once", -1, true},
                                         SwayAnswer{"a reply trickled a byte every 150 ms", 150,
                                                    false},
                                         SwayAnswer{"no answer", -2, false}),
                         RowName());

// The compositor carrying Tapsel's own Wayland claim over to X11 is no newer copy of the user's,
// or the clipboard put aside would not go back; an X11 program's copy is one.
TEST(Routing, AChangeCarriedOverToX11CountsOnceWhereItWasMade)
{
    Session s;
    s.sides.native = native(QStringLiteral("mousepad"));
    const quint64 before = s.clipboard.changeCount();
    s.sides.waylandClipboard = true; // the window manager holds the X CLIPBOARD for Wayland
    s.x11Clipboard.setPlain(QString());
    EXPECT_EQ(s.clipboard.changeCount(), before);
    s.sides.native.reset();
    s.sides.waylandClipboard = false; // an X11 program copied
    s.x11Clipboard.setPlain(QStringLiteral("copied in an X11 program"));
    EXPECT_GT(s.clipboard.changeCount(), before);
}
