/*
 * Reads the session's kind from the environment and acts on it in two ways. sessionFrom's result
 * drives applicationArguments, which may put Qt on X11, and sessionLine. sessionLine also uses
 * whether the application runs on X11 and what the compositor offers native programs, and builds
 * one human-readable line from these.
 */
#include "linux/desktop/session.h"

namespace platform::desktop {

Session sessionFrom(const QProcessEnvironment &env)
{
    Session s;
    // Either variable alone marks a Wayland session.
    s.wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                env.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    s.x11Display = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    const QStringList desktops = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // SWAYSOCK wins over XDG_CURRENT_DESKTOP, and KDE is tested before GNOME, so "KDE:GNOME" gives
    // "KDE". Any other list gives its first entry, e.g. "XFCE" from "XFCE:Other". An empty or
    // unset variable gives an empty desktop.
    if (!env.value(QStringLiteral("SWAYSOCK")).isEmpty())
        s.desktop = QStringLiteral("sway");
    else if (desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        s.desktop = QStringLiteral("KDE");
    else if (desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        s.desktop = QStringLiteral("GNOME");
    else
        s.desktop = desktops.value(0);
    return s;
}

QByteArrayList applicationArguments(const QByteArrayList &argv, const Session &session,
                                    const QProcessEnvironment &env)
{
    QByteArrayList out = argv;
    // argv is changed only in a Wayland session that also has an X display, and only when
    // QT_QPA_PLATFORM is unset.
    if (!session.wayland || !session.x11Display ||
        !env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return out;
    // Any spelling of the platform option, separate or with "=", leaves the user's choice alone.
    for (const QByteArray &a : argv)
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=") ||
            a.startsWith("--platform="))
            return out;
    // Both go in at index 1, right after the program name. The second insert pushes "xcb" behind
    // "-platform": ["prog","a"] becomes ["prog","-platform","xcb","a"]. qMin keeps an empty argv
    // valid, giving ["-platform","xcb"].
    out.insert(qMin<qsizetype>(1, out.size()), QByteArrayLiteral("xcb"));
    out.insert(qMin<qsizetype>(1, out.size()), QByteArrayLiteral("-platform"));
    return out;
}

namespace {

// Matches the exact names sessionFrom gives; every other desktop gets the generic hint.
QString bindingHelp(const QString &desktop)
{
    if (desktop == QLatin1String("sway"))
        return QStringLiteral("sway: bindsym Ctrl+Alt+P exec tapsel --print");
    if (desktop == QLatin1String("KDE"))
        return QStringLiteral("KDE: System Settings > Shortcuts");
    if (desktop == QLatin1String("GNOME"))
        return QStringLiteral("GNOME: Settings > Keyboard > Custom Shortcuts");
    return QStringLiteral("in the desktop's keyboard settings");
}

} // namespace

QString sessionLine(const Session &session, bool onX11, const WaylandAbilities &abilities)
{
    if (!session.wayland)
        return {};
    // The desktop is shown in parentheses only when known, e.g. "Wayland session (KDE): ".
    QString line =
        QStringLiteral("Wayland session%1: ")
            .arg(session.desktop.isEmpty() ? QString()
                                           : QStringLiteral(" (%1)").arg(session.desktop));
    // anyKey tells whether some key prints at all. When it does, " programs" is appended below to
    // finish "prints from X11".
    const bool anyKey = abilities.shortcutsPortal || onX11;
    if (abilities.shortcutsPortal)
        line += QStringLiteral("the desktop's shortcut \"Print the selection\" (Ctrl+Alt+P unless "
                               "changed there) prints from X11");
    else if (onX11)
        line += QStringLiteral("Ctrl+Alt+P prints from X11");
    else
        line += QStringLiteral("no X11 display, so no Ctrl+Alt+P");
    // mutter hands what native programs select over to X11 whatever has the focus.
    const bool primaryBridge = onX11 && session.desktop == QLatin1String("GNOME");
    // Example: GNOME on X11 with no portal, data control or virtual keyboard. primaryBridge skips
    // this return, and the line goes on to the key-binding hint, ", which prints from both", and
    // the PRIMARY note.
    if (!abilities.dataControl && !primaryBridge) {
        // Without a way to read their selection, native programs cannot print whatever the key.
        if (anyKey)
            line += QStringLiteral(" programs");
        return line + QStringLiteral("; %1 lets no program read the selection of a native Wayland "
                                     "program: start it under X11 (GDK_BACKEND=x11, "
                                     "QT_QPA_PLATFORM=xcb) or use an X11 session to print from it")
                          .arg(session.desktop.isEmpty() ? QStringLiteral("this desktop")
                                                         : session.desktop);
    }
    // With the portal, the shortcut reaches native programs too; otherwise the user is told to
    // bind the command to a key.
    if (abilities.shortcutsPortal) {
        line += QStringLiteral(" and native Wayland programs");
    } else {
        if (anyKey)
            line += QStringLiteral(" programs");
        line += QStringLiteral("; for native Wayland programs bind `tapsel --print` to a key (%1)")
                    .arg(bindingHelp(session.desktop));
        if (onX11)
            line += QStringLiteral(", which prints from both");
    }
    // Without a virtual keyboard no Ctrl+C can be posted, so only the PRIMARY selection is read.
    if (!abilities.virtualKeyboard) {
        line += QStringLiteral("; from native programs Tapsel prints what is selected in them "
                               "(the PRIMARY selection)");
        // KWin accepts keys only from a program whose menu entry, by its full path, asks.
        if (session.desktop == QLatin1String("KDE"))
            line += QStringLiteral(", as KWin lets only an installed Tapsel copy with Ctrl+C");
    }
    return line;
}

} // namespace platform::desktop
