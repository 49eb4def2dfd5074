// Another native Wayland program, for the tests in a Wayland session:
//   wayland_helper offer TYPE=FILE...   owns the clipboard with every TYPE at once (data-control)
//                                        until killed; prints "ready" once it owns it
//   wayland_helper keys CHORD...        presses each chord (ctrl+a, ctrl+c, ...) on a virtual
//                                        keyboard, as a user at the keyboard would
#include "linux/wayland/waylandclient.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <xkbcommon/xkbcommon.h>

using platform::wayland::WaylandClient;

namespace {

// Prints the reason on stderr and returns exit status 1, so main can return its result directly.
int fail(const char *why)
{
    std::fprintf(stderr, "wayland_helper: %s\n", why);
    return 1;
}

// Maps ctrl, shift and alt to left-hand keysyms and looks up every other name case-insensitively.
// Any unknown name returns false before a key is pressed. For example, "ctrl+a" presses Control_L
// then a, and releases a then Control_L.
bool chord(WaylandClient &client, const QString &combination)
{
    QList<uint32_t> keys;
    for (const QString &name : combination.split(QLatin1Char('+'))) {
        QString n = name.toLower();
        if (n == QLatin1String("ctrl"))
            n = QStringLiteral("Control_L");
        else if (n == QLatin1String("shift"))
            n = QStringLiteral("Shift_L");
        else if (n == QLatin1String("alt"))
            n = QStringLiteral("Alt_L");
        const xkb_keysym_t sym =
            xkb_keysym_from_name(n.toUtf8().constData(), XKB_KEYSYM_CASE_INSENSITIVE);
        if (sym == XKB_KEY_NoSymbol)
            return false;
        keys.append(sym);
    }
    bool ok = true;
    for (uint32_t k : keys)
        ok = client.key(k, true) && ok;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        ok = client.key(*it, false) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Either command needs at least one item after it.
    if (args.size() < 2)
        return fail("usage: wayland_helper offer TYPE=FILE... | keys CHORD...");
    auto client = WaylandClient::connect();
    if (!client)
        return fail("no Wayland compositor");
    if (args[0] == QLatin1String("keys")) {
        if (!client->hasVirtualKeyboard())
            return fail("the compositor offers no virtual keyboard");
        for (const QString &combination : args.mid(1))
            if (!chord(*client, combination))
                return fail("a chord could not be pressed");
        return 0;
    }
    if (args[0] != QLatin1String("offer"))
        return fail("unknown command");
    if (!client->hasDataControl())
        return fail("the compositor offers no data-control");
    platform::ClipboardContents formats;
    for (const QString &pair : args.mid(1)) {
        // The pair is split at its first '='. An index of -1 (no '=') or 0 (empty type) fails the
        // check before anything is read.
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        QFile file(pair.mid(at + 1));
        if (at <= 0 || !file.open(QIODevice::ReadOnly))
            return fail("cannot read a TYPE=FILE");
        formats.append({pair.left(at), file.readAll()});
    }
    if (!client->offer(WaylandClient::Selection::Clipboard, formats))
        return fail("the clipboard could not be taken");
    // "ready" is printed only after the offer succeeds. The flush matters because stdout is
    // usually a pipe read by the test.
    std::printf("ready\n");
    std::fflush(stdout);
    // The event loop keeps the clipboard served until the process is killed.
    return app.exec();
}
