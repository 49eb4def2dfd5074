// At most one instance of a window class: made on first reference; by default gone when
// closed, and the next reference makes a fresh one.
#pragma once

#include <QPointer>
#include <QWidget>

// Whether closing the window deletes it (most windows) or only hides it (the palette and
// the menu bar, which live as long as the application).
enum class OnClose { Delete, Hide };

template <class W, OnClose onClose = OnClose::Delete> class SingleInstance {
public:
    static W &instance()
    {
        if (!pointer()) {
            W *w = new W(); // owns itself
            if (onClose == OnClose::Delete)
                w->setAttribute(Qt::WA_DeleteOnClose);
            pointer() = w;
        }
        return *pointer();
    }
    static bool exists() { return !pointer().isNull(); }
    static W *existing() { return pointer().data(); }
    // Gone without closing (teardown of tests, end of the process).
    static void destroy() { delete pointer().data(); }

private:
    static QPointer<W> &pointer()
    {
        static QPointer<W> p;
        return p;
    }
};
