// tapsel-keep-clipboard x11|wayland: started by Tapsel as it quits while it holds the clipboard
// it gave back, with no clipboard manager to take it. Reads the clipboard's formats from its
// standard input, takes the clipboard, says "ok" on its standard output, and serves every
// format until another program takes the clipboard.
#include "linux/desktop/clipboardkeeper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        bytes.append(buf, n);
    }
    const auto contents = platform::desktop::decodeContents(bytes);
    if (!contents)
        return 1;
    bytes.clear();
    const auto ready = [] {
        const char ok[] = "ok\n";
        [[maybe_unused]] const ssize_t n = ::write(1, ok, sizeof ok - 1);
        // Nothing more to say: Tapsel is gone, or about to be.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::close(null);
        }
    };
    if (argc > 1 && qstrcmp(argv[1], "wayland") == 0)
        return platform::desktop::serveWaylandClipboard(*contents, ready);
    return platform::desktop::serveX11Clipboard(*contents, ready);
}
