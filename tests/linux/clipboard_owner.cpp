// A stand-in for "another program" in the clipboard tests: owns the X CLIPBOARD with any
// number of targets (TYPE=FILE pairs) and serves them, large ones by INCR, until killed or
// until another client takes the clipboard. Prints "ready" once it owns the clipboard.
// Ways to misbehave:
//   --mute              never answers anything
//   --silent TYPE       offers TYPE but never answers a request for it
//   --chunk BYTES       INCR pieces of this size (and anything larger goes by INCR)
//   --delay MS          waits this long before each INCR piece
//   --incr-targets      sends its list of targets by INCR too (with --chunk 4 --delay 2500:
//                       a list trickled four bytes at a time)
//   --many N            offers N more targets, application/x-many-0 ... (each served)
//   --die-after BYTES   exits without a word once an INCR transfer has sent this much
//   --selection NAME    owns NAME (PRIMARY, say) instead of CLIPBOARD
//   --wait MS           waits this long before it takes the selection
//   --slow MS           a busy program: waits this long before it answers each request
// Every request for its list of targets prints a line "TARGETS".
// clipboard_owner --owned NAME only says, by its exit status, whether selection NAME has an
// owner (CLIPBOARD_MANAGER: whether a clipboard manager runs).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Target {
    Atom atom;
    std::string data;
    bool silent = false;
};

using Clock = std::chrono::steady_clock;

struct Transfer { // one INCR transfer in progress
    Atom type;
    std::string data;
    int format = 8;
    size_t offset = 0;
    bool deleted = false; // the requestor took the last piece: the next one is due
    Clock::time_point due{};
};

Display *dpy;
Window win;
size_t chunk = 256 * 1024;
int delayMs = 0;
int slowMs = 0;
bool incrTargets = false;
long dieAfter = -1;
long sentInTransfers = 0;
std::vector<Target> targets;
std::map<std::pair<Window, Atom>, Transfer> transfers;
Time ownedSince = CurrentTime;

// A requestor that went away must not end the owner.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

Atom atom(const char *name) { return XInternAtom(dpy, name, False); }

bool readFile(const char *path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void notify(const XSelectionRequestEvent &req, Atom property)
{
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.requestor = req.requestor;
    ev.xselection.selection = req.selection;
    ev.xselection.target = req.target;
    ev.xselection.property = property;
    ev.xselection.time = req.time;
    XSendEvent(dpy, req.requestor, False, NoEventMask, &ev);
    XFlush(dpy);
}

// Starts an INCR transfer: the size now, the pieces as the requestor deletes each one.
void startTransfer(const XSelectionRequestEvent &req, Atom property, Atom type, std::string data,
                   int format)
{
    long size = long(data.size());
    XSelectInput(dpy, req.requestor, PropertyChangeMask);
    XChangeProperty(dpy, req.requestor, property, atom("INCR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&size), 1);
    transfers[{req.requestor, property}] = Transfer{type, std::move(data), format};
}

void serve(const XSelectionRequestEvent &req)
{
    if (slowMs > 0)
        usleep(useconds_t(slowMs) * 1000);
    const Atom property = req.property == None ? req.target : req.property;
    if (req.target == atom("TARGETS")) {
        std::printf("TARGETS\n");
        std::fflush(stdout);
        std::vector<Atom> list{atom("TARGETS"), atom("TIMESTAMP")};
        for (const Target &t : targets)
            list.push_back(t.atom);
        if (incrTargets) {
            // Atoms go as 32-bit values whatever the size of Atom here.
            std::string bytes;
            for (Atom a : list) {
                const uint32_t v = uint32_t(a);
                bytes.append(reinterpret_cast<const char *>(&v), 4);
            }
            startTransfer(req, property, XA_ATOM, bytes, 32);
        } else {
            XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(list.data()), int(list.size()));
        }
        notify(req, property);
        return;
    }
    if (req.target == atom("TIMESTAMP")) {
        long t = long(ownedSince);
        XChangeProperty(dpy, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&t), 1);
        notify(req, property);
        return;
    }
    for (const Target &t : targets) {
        if (t.atom != req.target)
            continue;
        if (t.silent)
            return;
        if (t.data.size() > chunk) {
            startTransfer(req, property, t.atom, t.data, 8);
        } else {
            XChangeProperty(dpy, req.requestor, property, t.atom, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(t.data.data()),
                            int(t.data.size()));
        }
        notify(req, property);
        return;
    }
    notify(req, None);
}

void continueTransfer(const XPropertyEvent &ev)
{
    auto it = transfers.find({ev.window, ev.atom});
    if (ev.state != PropertyDelete || it == transfers.end())
        return;
    it->second.deleted = true;
    it->second.due = Clock::now() + std::chrono::milliseconds(delayMs);
}

// Sends every piece that is due; the time until the next one, or -1 for none.
int sendDuePieces()
{
    int wait = -1;
    const auto now = Clock::now();
    for (auto it = transfers.begin(); it != transfers.end();) {
        Transfer &t = it->second;
        if (!t.deleted) {
            ++it;
            continue;
        }
        if (t.due > now) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now);
            wait = wait < 0 ? int(ms.count()) + 1 : std::min(wait, int(ms.count()) + 1);
            ++it;
            continue;
        }
        const size_t n = std::min(chunk, t.data.size() - t.offset);
        if (t.format == 32) { // Xlib takes 32-bit items as longs
            std::vector<long> items(n / 4);
            for (size_t i = 0; i < items.size(); ++i) {
                uint32_t v;
                std::memcpy(&v, t.data.data() + t.offset + 4 * i, 4);
                items[i] = long(v);
            }
            XChangeProperty(dpy, it->first.first, it->first.second, t.type, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(items.data()), int(items.size()));
        } else {
            XChangeProperty(dpy, it->first.first, it->first.second, t.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(t.data.data() + t.offset),
                            int(n));
        }
        XFlush(dpy);
        t.offset += n;
        t.deleted = false;
        sentInTransfers += long(n);
        if (dieAfter >= 0 && sentInTransfers >= dieAfter)
            _exit(0); // as a crash would: no goodbye, the connection just ends
        if (n == 0)   // the empty piece ends the transfer
            it = transfers.erase(it);
        else
            ++it;
    }
    return wait;
}

} // namespace

int main(int argc, char **argv)
{
    bool mute = false;
    long many = 0;
    int waitMs = 0;
    std::string selection = "CLIPBOARD";
    std::vector<std::string> silent;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "clipboard_owner: no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--owned" && i + 1 < argc) {
            return XGetSelectionOwner(dpy, atom(argv[i + 1])) != None ? 0 : 1;
        } else if (arg == "--mute") {
            mute = true;
        } else if (arg == "--silent" && i + 1 < argc) {
            silent.push_back(argv[++i]);
        } else if (arg == "--chunk" && i + 1 < argc) {
            chunk = std::stoul(argv[++i]);
        } else if (arg == "--delay" && i + 1 < argc) {
            delayMs = std::stoi(argv[++i]);
        } else if (arg == "--incr-targets") {
            incrTargets = true;
        } else if (arg == "--many" && i + 1 < argc) {
            many = std::stol(argv[++i]);
        } else if (arg == "--die-after" && i + 1 < argc) {
            dieAfter = std::stol(argv[++i]);
        } else if (arg == "--wait" && i + 1 < argc) {
            waitMs = std::stoi(argv[++i]);
        } else if (arg == "--slow" && i + 1 < argc) {
            slowMs = std::stoi(argv[++i]);
        } else if (arg == "--selection" && i + 1 < argc) {
            selection = argv[++i];
        } else {
            const size_t eq = arg.find('=');
            std::string data;
            if (eq == std::string::npos || !readFile(arg.c_str() + eq + 1, data)) {
                std::fprintf(stderr, "clipboard_owner: bad argument %s\n", arg.c_str());
                return 2;
            }
            const std::string type = arg.substr(0, eq);
            const bool quiet = std::find(silent.begin(), silent.end(), type) != silent.end();
            targets.push_back({atom(type.c_str()), data, quiet});
            if (type == "text/plain") { // as text programs offer it
                targets.push_back({atom("UTF8_STRING"), data, quiet});
                targets.push_back({XA_STRING, data, quiet});
            }
        }
    }

    if (many > 0) { // interned in batches, not one round trip each
        std::vector<std::string> names;
        for (long i = 0; i < many; ++i)
            names.push_back("application/x-many-" + std::to_string(i));
        std::vector<char *> pointers;
        for (std::string &n : names)
            pointers.push_back(n.data());
        std::vector<Atom> atoms(names.size());
        for (size_t at = 0; at < names.size(); at += 1000) // Xlib slows down on long lists
            XInternAtoms(dpy, pointers.data() + at, int(std::min<size_t>(1000, names.size() - at)),
                         False, atoms.data() + at);
        for (long i = 0; i < many; ++i)
            targets.push_back({atoms[size_t(i)], "m" + std::to_string(i)});
    }

    if (waitMs > 0)
        usleep(useconds_t(waitMs) * 1000);
    win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    // A real timestamp to own the selection with: the time of a property change.
    XChangeProperty(dpy, win, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>("clipboard_owner"), 15);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != PropertyNotify);
    ownedSince = ev.xproperty.time;
    const Atom clipboard = atom(selection.c_str());
    XSetSelectionOwner(dpy, clipboard, win, ownedSince);
    if (XGetSelectionOwner(dpy, clipboard) != win) {
        std::fprintf(stderr, "clipboard_owner: could not own the clipboard\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    for (bool owned = true; owned;) {
        while (owned && XPending(dpy)) {
            XNextEvent(dpy, &ev);
            if (ev.type == SelectionRequest && !mute)
                serve(ev.xselectionrequest);
            else if (ev.type == PropertyNotify && ev.xproperty.window != win)
                continueTransfer(ev.xproperty);
            else if (ev.type == SelectionClear)
                owned = false;
        }
        if (!owned)
            break;
        const int wait = sendDuePieces();
        if (XPending(dpy)) // Xlib may have read events while it sent
            continue;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, wait);
    }
    XCloseDisplay(dpy);
    return 0;
}
