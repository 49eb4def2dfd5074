// The session Tapsel starts in: the platform Qt is put on, and the line that tells the user
// what works there.
#include "linux/desktop/session.h"

#include <gtest/gtest.h>

using namespace platform::desktop;

namespace {

// Holds only the given pairs, so sessionFrom and applicationArguments never see the environment
// the test itself runs in.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> vars)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : vars)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return env;
}

} // namespace

TEST(Session, QtGoesOnXwaylandOnlyInAWaylandSessionWhereTheUserChoseNothing)
{
    struct Case {
        const char *name;
        QProcessEnvironment env;
        QByteArrayList argv;
        QByteArrayList expected;
    };
    const QByteArrayList plain{"tapsel", "--print"};
    const QByteArrayList onXcb{"tapsel", "-platform", "xcb", "--print"};
    // "-platform xcb" goes right after the program's name only when the session is Wayland
    // (WAYLAND_DISPLAY, or XDG_SESSION_TYPE alone), an X display is set, and the user gave neither
    // QT_QPA_PLATFORM nor -platform. Without an X display, argv stays as it was.
    const Case cases[] = {
        {"X11 session", environment({{"DISPLAY", ":1"}}), plain, plain},
        {"sway with Xwayland", environment({{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}}),
         plain, onXcb},
        {"session type only", environment({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}),
         plain, onXcb},
        {"no Xwayland", environment({{"WAYLAND_DISPLAY", "wayland-1"}}), plain, plain},
        {"user's QT_QPA_PLATFORM",
         environment({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}}),
         plain, plain},
        {"user's -platform",
         environment({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1"}}),
         {"tapsel", "-platform", "wayland"},
         {"tapsel", "-platform", "wayland"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applicationArguments(c.argv, sessionFrom(c.env), c.env), c.expected);
    }
}

TEST(Session, TheDesktopIsNamedAsItsUsersKnowIt)
{
    // A set SWAYSOCK alone names the desktop sway. From a colon list in XDG_CURRENT_DESKTOP such
    // as "ubuntu:GNOME", only GNOME is kept.
    EXPECT_EQ(sessionFrom(environment({{"SWAYSOCK", "/run/user/1/sway-ipc.sock"}})).desktop,
              QStringLiteral("sway"));
    EXPECT_EQ(sessionFrom(environment({{"XDG_CURRENT_DESKTOP", "KDE"}})).desktop,
              QStringLiteral("KDE"));
    EXPECT_EQ(sessionFrom(environment({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}})).desktop,
              QStringLiteral("GNOME"));
}

TEST(Session, TheStartLineSaysWhatWorksAndWhatToDoForNativePrograms)
{
    struct Case {
        const char *name;
        Session session;
        bool onX11;
        // Going by the case names below, the three flags are data-control, a virtual keyboard
        // Tapsel may type on, and the shortcut portal, in that order.
        WaylandAbilities abilities;
        // Substrings the line must contain; the failure message prints the whole line beside the
        // one it lacks.
        QStringList says;
        // Substrings that must not appear, so advice meant for one desktop or ability cannot leak
        // into another. An example is the sway bindsym line when KDE has the portal.
        QStringList never;
    };
    // These sessions differ only in the desktop name, so the line's advice turns on that name and
    // on the abilities alone.
    const Session sway{true, true, QStringLiteral("sway")};
    const Session kde{true, true, QStringLiteral("KDE")};
    const Session gnome{true, true, QStringLiteral("GNOME")};
    const Case cases[] = {
        {"sway",
         sway,
         true,
         {true, true, false},
         {"Ctrl+Alt+P prints from X11 programs", "bindsym Ctrl+Alt+P exec tapsel --print"},
         {"cannot", "PRIMARY"}},
        {"KDE with the shortcut portal",
         kde,
         true,
         {true, false, true},
         {"\"Print the selection\"", "prints from X11 and native Wayland programs", "PRIMARY",
          "only an installed Tapsel"},
         {"bindsym", "tapsel --print"}},
        {"KDE where KWin lets Tapsel type",
         kde,
         true,
         {true, true, true},
         {"prints from X11 and native Wayland programs"},
         {"PRIMARY", "installed"}},
        {"a shortcut portal without data-control",
         kde,
         true,
         {false, false, true},
         {"\"Print the selection\"", "prints from X11 programs;", "KDE lets no program read"},
         {"native Wayland programs;"}},
        {"GNOME: no data-control, but mutter hands PRIMARY to X11",
         gnome,
         true,
         {false, false, false},
         {"Ctrl+Alt+P prints from X11 programs", "tapsel --print",
          "GNOME: Settings > Keyboard > Custom Shortcuts", "which prints from both", "PRIMARY"},
         {"lets no program read", "GDK_BACKEND=x11"}},
        {"GNOME without Xwayland",
         gnome,
         false,
         {false, false, false},
         {"no X11 display", "GNOME lets no program read the selection", "GDK_BACKEND=x11"},
         {"tapsel --print"}},
        {"no Xwayland",
         sway,
         false,
         {true, true, false},
         {"no X11 display", "bindsym"},
         {"Ctrl+Alt+P prints from X11"}},
        {"no virtual keyboard",
         Session{true, true, QString()},
         true,
         {true, false, false},
         {"keyboard settings", "PRIMARY"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The line is built from the session, whether an X11 display is there, and the abilities.
        // "no X11 display" appears whenever that flag is false.
        const QString line = sessionLine(c.session, c.onX11, c.abilities);
        for (const QString &s : c.says)
            EXPECT_TRUE(line.contains(s)) << qPrintable(line) << " lacks " << qPrintable(s);
        for (const QString &s : c.never)
            EXPECT_FALSE(line.contains(s)) << qPrintable(line) << " has " << qPrintable(s);
    }
    // A session whose first flag is false yields an empty line, even with an X11 display and every
    // ability off.
    EXPECT_TRUE(sessionLine(Session{false, true, {}}, true, {}).isEmpty());
}
