/*
 * Decides from a window's names whether it belongs to a terminal, where a posted Ctrl+C would
 * interrupt. copyFromPrimary uses that test, together with a process check, to choose the primary
 * selection over a posted copy for a native Wayland program.
 */
#include "linux/desktop/terminals.h"

#include "linux/x11/x11processes.h"

namespace platform::desktop {

// Ctrl+Shift+C interrupts too in the xterm family. Wayland app ids are often reverse-domain
// names ("org.gnome.Console", "com.mitchellh.ghostty").
bool isTerminal(const QStringList &identities)
{
    // Built once and kept in lower case, since every name is lower-cased before the lookup.
    static const QStringList names = {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("yakuake"),
        QStringLiteral("eterm"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("wezterm"),
        QStringLiteral("kgx"),
        QStringLiteral("ptyxis"),
        QStringLiteral("ghostty"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("rio"),
        QStringLiteral("blackbox"),
    };
    // Any one matching name is enough; an empty list gives false.
    for (const QString &raw : identities) {
        // Lower-casing lets "XTerm" match the "term" test and "org.gnome.Console" match its entry.
        const QString name = raw.toLower();
        if (name.isEmpty())
            continue;
        // Reverse-domain classes ("org.wezfurlong.wezterm") name the program last.
        if (name.contains(QLatin1String("term")) || names.contains(name) ||
            names.contains(name.section(QLatin1Char('.'), -1)))
            return true;
    }
    return false;
}

bool copyFromPrimary(const QString &appId, qint64 pid)
{
    // An unknown app id also counts: without a name, the program cannot be cleared as a
    // non-terminal.
    return appId.isEmpty() || isTerminal({appId}) || x11::holdsPseudoTerminalMaster(pid);
}

} // namespace platform::desktop
