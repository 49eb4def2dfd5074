// The in-memory platform: every outside service as a recording stand-in that tests drive.
#pragma once

#include "platform/services.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace fakes {

// One record of calls across the fakes, so tests can check their order.
using Journal = QStringList;

class FakeFramework : public platform::Framework {
public:
    explicit FakeFramework(Journal &j) : journal(j) {}
    void beep() override;
    void messageBox(const QString &text) override;
    void yield() override;
    // A counted wait's turn of the loop: onWaitYield, then a yield.
    void waitYield() override;
    void openUrl(const QString &url) override { urls.append(url); }
    QSize mainScreenSize() override { return screen; }

    Journal &journal;
    int beeps = 0;
    QStringList messages;
    long long yields = 0;
    std::function<void()> onYield;
    std::function<void()> onWaitYield;
    std::function<void(const QString &)> onMessage; // runs while the "modal" box is up
    QStringList urls;
    QSize screen{1440, 900};
};

class FakeClipboard : public platform::Clipboard {
public:
    explicit FakeClipboard(Journal &j) : journal(j) {}
    QStringList formats() override;
    // Nothing for a format in leftOut.
    std::optional<QByteArray> readFormat(const QString &mime) override;
    void close() override { ++closes; }
    // Every format but those in leftOut.
    platform::ClipboardContents contents() override;
    void setContents(const platform::ClipboardContents &c) override;
    bool contentsWhole() override { return whole_; }
    // Every set counts, and so does any other change of data (a test or a copy writing it).
    quint64 changeCount() override;
    bool ownerDidNotAnswer() override { return silentOwner; }

    // Test helpers.
    void setPlain(const QString &text); // CR or LF line breaks
    void add(const QString &mime, const QByteArray &bytes);
    QByteArray value(const QString &mime) const;

    Journal &journal;
    platform::ClipboardContents data;
    int closes = 0;
    bool silentOwner = false; // the owner let a read lapse
    // Formats whose read lapses (a stalled owner) or that are over the size limit.
    QStringList leftOut;
    // The event loop turning while the clipboard is read, and between the two claims that
    // taking the clipboard makes (the claim is made again after it).
    std::function<void()> onRead;
    std::function<void()> onClaim;

private:
    void claim(const platform::ClipboardContents &c);
    bool whole_ = true;
    bool claiming_ = false;
    quint64 changes_ = 0;
    platform::ClipboardContents counted_;
};

// A scripted desktop: applications with selections, which copy on the Copy keystroke.
class FakeDesktop : public platform::Processes {
public:
    enum class CopyMode { AtOnce, Late, Never };
    struct App {
        QString selection;                 // CR line breaks; empty: Copy leaves the clipboard alone
        platform::ClipboardContents extra; // further formats the copy offers
        CopyMode mode = CopyMode::AtOnce;
    };
    FakeDesktop(Journal &j, FakeClipboard &c) : journal(j), clipboard(c) {}

    QString GetFrontProcessCreator() override { return front; }
    QString GetMyCreator() override { return QStringLiteral("Tapsel"); }
    int PostCommandKeyEvent(bool down) override;
    int PostKeyEvent(const QString &key, int keyCode, bool down) override;
    int BringProcessFront() override;
    int SetProcessWithCreatorFront(const QString &creator) override;

    // program (e.g. "Mousepad") in front, with selection, copying at once.
    void frontWithSelection(const QString &program, const QString &selection)
    {
        apps[program] = {selection, {}, CopyMode::AtOnce};
        front = program;
    }

    // A late copy lands now (also after lateYields yields).
    void deliverPendingCopy();
    void tick();

    Journal &journal;
    FakeClipboard &clipboard;
    QMap<QString, App> apps;
    QString front;
    QStringList keys; // what was posted, in order
    int lateYields = 1000;
    // Runs while Command down waits for the user to let go of the hot key's modifiers.
    std::function<void()> onModifierWait;

private:
    void copy(const QString &creator);
    bool commandDown_ = false;
    QString pending_;
    int pendingYields_ = 0;
};

class FakePrint : public platform::PrintService {
public:
    struct Block {
        int x, y, height;
        QString text;
    };
    struct Job {
        int columnWidth = 0;
        bool throughDialog = false;
        bool withSetup = false;
        bool ended = false;
        bool aborted = false; // ended without printing
        bool preview = false; // drawn in the preview window, not printed
        QString name;         // in the print queue
        QList<QList<Block>> pages{{}};
        struct Header {
            int y;
            QString left, middle, right;
        };
        QList<Header> headers; // in the order drawn, one per page
    };
    explicit FakePrint(Journal &j) : journal(j) {}
    // The printer chosen for Tapsel that has gone, as the next open finds it.
    QString chosenGone;

    std::unique_ptr<platform::PageContext> openPrinter() override;
    std::unique_ptr<platform::PageSetup> newPageSetup() override;
    bool pageSetupDialog(platform::PageSetup &setup) override;
    std::unique_ptr<platform::PageContext> printDialog(platform::PageSetup *setup) override;
    std::unique_ptr<platform::StyledTextPrinter> styledTextPrinter(const QTextDocument &document,
                                                                   platform::PageContext &context,
                                                                   int columnWidth) override;
    // Draws the pages into a job marked preview; answers acceptPreview.
    bool previewDialog(const std::function<int(platform::PageContext &)> &draw) override;
    QList<platform::PrinterEntry> printers() override { return printerList; }

    // The text of every block of a job, joined.
    QString printedText(int job = -1) const;

    Journal &journal;
    bool noPrinter = false;
    QString whyNoPrinterIs = QStringLiteral("No printer is set up."); // when noPrinter
    QString printerName = QStringLiteral("Office Laser");
    QString refusal; // the queue refuses every job with this reason, when set
    int nextJobId = 100;
    bool acceptPageSetup = true;
    bool acceptPrint = true;
    bool acceptPreview = false; // the user chooses Print in the preview window
    int previewPages = 0;       // what the preview window said it shows
    QSize setupPage{612, 792};
    int pageSetups = 0; // page setups made
    int pageSetupDialogs = 0;
    int printDialogs = 0;
    int lineHeight = 20; // points per line in the fake layout
    QList<platform::PrinterEntry> printerList;
    QSize chosenPage; // what every job's context says the user chose; none when invalid
    // Runs while a dialog ("pageSetup" or "print") is up.
    std::function<void(const QString &)> onDialog;
    QList<Job> jobs;
};

class FakeHotKeys : public platform::HotKeys {
public:
    std::unique_ptr<platform::HotKeyGrab> grab(int keyCode, int modifiers,
                                               std::function<void()> onRelease) override;
    void release(); // the user lets go of a grabbed combination
    bool canGrab() override { return !unavailable; }
    bool refuse = false;
    bool unavailable = false; // no grab can work in this session
    int grabs = 0;
    int live = 0;
    int lastKeyCode = 0, lastModifiers = 0;
    QList<std::function<void()> *> callbacks;
};

class FakeDock : public platform::Dock {
public:
    void setStatus(const QString &s) override
    {
        status = s;
        if (!s.isEmpty())
            statuses.append(s);
    }
    QString status;
    QStringList statuses; // every line shown, in order
    void listen(platform::CarbonApplicationEventsMBS *l) override { listener = l; }
    void forget(platform::CarbonApplicationEventsMBS *l) override
    {
        if (listener == l)
            listener = nullptr;
    }
    void setApplicationMenuItems(const QList<QAction *> &items) override { appItems = items; }
    // The user opens the Dock menu: the listener's menu handle (0 for none).
    quint32 open();
    // The user chooses an item of the menu last opened; the listener's answer.
    bool choose(int index);

    platform::CarbonApplicationEventsMBS *listener = nullptr;
    QList<QAction *> appItems;
    quint32 lastHandle = 0;
};

class FakeLog : public platform::DiagnosticLog {
public:
    void DebugMessageEnableMBS(bool enable) override { enabled = enable; }
    void DebugMessageMBS(const QString &text) override { lines.append(text); }
    void DelayMBS(double seconds) override { delays.append(seconds); }
    bool enabled = false;
    QStringList lines;
    QList<double> delays;
};

// Records notifications; a test invokes an action as the user's click would.
class FakeNotifications : public platform::Notifications {
public:
    struct Shown {
        quint32 id;
        QString summary, body;
        quint32 replaces;
        QStringList actions;
    };
    quint32 notify(const QString &summary, const QString &body, quint32 replaces,
                   const QStringList &actions) override;
    void close(quint32 id) override { closed.append(id); }
    bool offersActions() override { return actions; }
    // The user clicks the action key of the notification last shown.
    void invoke(const QString &key);

    bool service = true; // a notification service runs
    bool actions = true; // and shows actions
    QList<Shown> shown;
    QList<quint32> closed;
    // Runs after each notification is recorded.
    std::function<void(const Shown &)> onNotify;

private:
    quint32 next_ = 0;
};

class FakeFiles : public platform::Files {
public:
    QString resolve(const QString &colonPath) override;
    QString root() const { return dir.path(); }
    QTemporaryDir dir;
};

// Every fake, bound as the platform for the life of the object.
struct FakePlatform {
    FakePlatform();
    ~FakePlatform();
    Journal journal;
    FakeFramework framework{journal};
    FakeClipboard clipboard{journal};
    FakeClipboard primary{journal}; // what is selected, apart from the clipboard
    FakeDesktop desktop{journal, clipboard};
    FakePrint print{journal};
    FakeHotKeys hotKeys;
    FakeDock dock;
    FakeLog log;
    FakeFiles files;
    FakeNotifications notifications;
};

} // namespace fakes
