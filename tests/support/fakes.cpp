#include "support/fakes.h"

#include <QTextBlock>
#include <QTextDocument>

namespace fakes {

using platform::ClipboardContents;
using platform::ClipboardFormat;

// ---- framework

void FakeFramework::beep()
{
    ++beeps;
    journal.append(QStringLiteral("beep"));
}

void FakeFramework::messageBox(const QString &text)
{
    messages.append(text);
    journal.append(QStringLiteral("message"));
    // The hook runs after the text is recorded, so a test acting while the box is up already finds
    // it in messages.
    if (onMessage)
        onMessage(text);
}

void FakeFramework::waitYield()
{
    // onWaitYield runs before the yield, so whatever it changes is already in place when onYield,
    // and with it the desktop tick, runs in the same turn.
    if (onWaitYield)
        onWaitYield();
    yield();
}

void FakeFramework::yield()
{
    ++yields;
    if (onYield)
        onYield();
}

// ---- clipboard

namespace {
const QString kText = QStringLiteral("text/plain");
} // namespace

QStringList FakeClipboard::formats()
{
    // Lists every format held, including those in leftOut, unlike readFormat and contents.
    QStringList out;
    for (const auto &f : data)
        out.append(f.mime);
    return out;
}

std::optional<QByteArray> FakeClipboard::readFormat(const QString &mime)
{
    // A left-out format reads as absent even when data holds it.
    if (leftOut.contains(mime))
        return std::nullopt;
    for (const auto &f : std::as_const(data))
        if (f.mime == mime)
            return f.data;
    return std::nullopt;
}

ClipboardContents FakeClipboard::contents()
{
    // The hook runs before the snapshot, so a hook that changes data changes what this read
    // returns.
    if (onRead)
        onRead();
    ClipboardContents out;
    for (const ClipboardFormat &f : data)
        if (!leftOut.contains(f.mime))
            out.append(f);
    // contentsWhole reports only the last read; for example, three formats with one in leftOut
    // gives 2 against 3, so false.
    whole_ = out.size() == data.size();
    return out;
}

void FakeClipboard::claim(const ClipboardContents &c)
{
    // counted_ is synced with every claim, so changeCount does not count a claim a second time.
    data = c;
    ++changes_;
    counted_ = data;
    // Without a hook, or when the hook itself sets contents (claiming_ already true), a claim
    // counts once; the flag keeps onClaim from recursing.
    if (!onClaim || claiming_)
        return;
    claiming_ = true;
    onClaim();
    claiming_ = false;
    // The contents are claimed again after the hook, overwriting whatever it wrote, so a claim
    // with a hook raises the count by two, plus one for each set made inside the hook.
    data = c;
    ++changes_;
    counted_ = data;
}

void FakeClipboard::setContents(const ClipboardContents &c)
{
    // One text alone, as setText leaves it, shows as that text (CR line breaks).
    if (c.size() == 1 && c.front().mime == kText)
        journal.append(QStringLiteral("clipboard:setText:") +
                       QString::fromUtf8(c.front().data).replace(QChar('\n'), QChar('\r')));
    else
        journal.append(QStringLiteral("clipboard:setContents"));
    // The journal line goes in before the claim, so it precedes anything onClaim records.
    claim(c);
}

quint64 FakeClipboard::changeCount()
{
    // A write that bypasses claim counts once here, at the next call, however many writes came
    // between; a write that restores the counted contents is not counted at all.
    if (data != counted_) {
        ++changes_;
        counted_ = data;
    }
    return changes_;
}

void FakeClipboard::setPlain(const QString &text)
{
    QString t = text;
    // Replaces every format with one plain-text entry stored with LF breaks, so "a\rb" becomes
    // "a\nb".
    t.replace(QChar('\r'), QChar('\n'));
    data = {{kText, t.toUtf8()}};
}

void FakeClipboard::add(const QString &mime, const QByteArray &bytes)
{
    // Appends even when the format is already present; value then returns the first entry.
    data.append({mime, bytes});
}

QByteArray FakeClipboard::value(const QString &mime) const
{
    // Ignores leftOut and returns the first match, or an empty array when the format is absent.
    for (const auto &f : data)
        if (f.mime == mime)
            return f.data;
    return {};
}

// ---- desktop

int FakeDesktop::PostCommandKeyEvent(bool down)
{
    // The hook runs only on the down event, before Command counts as held.
    if (down && onModifierWait)
        onModifierWait();
    commandDown_ = down;
    keys.append(down ? QStringLiteral("cmd-down") : QStringLiteral("cmd-up"));
    return 0;
}

int FakeDesktop::PostKeyEvent(const QString &key, int keyCode, bool down)
{
    keys.append(QStringLiteral("%1/%2-%3").arg(key).arg(keyCode).arg(down ? "down" : "up"));
    // Only a down of key code 8 while Command is held, with a known app in front, can copy; any
    // other key is only recorded.
    if (down && commandDown_ && keyCode == 8 && apps.contains(front)) {
        switch (apps[front].mode) {
        case CopyMode::AtOnce:
            copy(front);
            break;
        case CopyMode::Late:
            // Only the latest late copy is kept, and its yield count restarts.
            pending_ = front;
            pendingYields_ = 0;
            break;
        case CopyMode::Never:
            break;
        }
    }
    return 0;
}

int FakeDesktop::BringProcessFront()
{
    front = GetMyCreator();
    journal.append(QStringLiteral("BringProcessFront"));
    return 0;
}

int FakeDesktop::SetProcessWithCreatorFront(const QString &creator)
{
    // Any other creator is still journaled but leaves front as it was.
    if (apps.contains(creator) || creator == GetMyCreator())
        front = creator;
    journal.append(QStringLiteral("SetProcessWithCreatorFront:") + creator);
    return 0;
}

void FakeDesktop::copy(const QString &creator)
{
    const App &app = apps[creator];
    // An app with no selection and no extra formats leaves the clipboard untouched and journals
    // nothing.
    if (app.selection.isEmpty() && app.extra.isEmpty())
        return;
    ClipboardContents c;
    if (!app.selection.isEmpty()) {
        QString t = app.selection;
        t.replace(QChar('\r'), QChar('\n'));
        c.append({kText, t.toUtf8()});
    }
    c += app.extra;
    // Written directly, not through setContents, so there is no claim and no clipboard journal
    // line; changeCount picks the change up on its next call.
    clipboard.data = c;
    journal.append(QStringLiteral("copied:") + creator);
}

void FakeDesktop::deliverPendingCopy()
{
    if (pending_.isEmpty())
        return;
    const QString creator = pending_;
    // Cleared before copying, so a later delivery or tick finds nothing pending.
    pending_.clear();
    copy(creator);
}

void FakeDesktop::tick()
{
    // Ticks with nothing pending don't count; with lateYields 1000 the copy lands on the
    // thousandth tick after the keystroke.
    if (!pending_.isEmpty() && ++pendingYields_ >= lateYields)
        deliverPendingCopy();
}

// ---- print

namespace {

// Records into one entry of FakePrint::jobs, addressed by index so it still finds its job after
// more are appended; destruction ends the job if end or abort has not.
class FakeContext : public platform::PageContext {
public:
    FakeContext(FakePrint &p, int job) : print(p), job(job) {}
    ~FakeContext() override { finish(); }
    platform::JobReport end() override
    {
        // The job ends first; a set refusal marks the report unsent, and only a sent job takes an
        // id, so ids from 100 count sent jobs alone.
        finish();
        platform::JobReport r;
        r.printer = print.printerName;
        r.sent = print.refusal.isEmpty();
        r.refusal = print.refusal;
        if (r.sent)
            r.jobId = print.nextJobId++;
        return r;
    }
    void abort() override
    {
        // aborted is set before finish, so a later end or the destructor adds no second print:end.
        print.jobs[job].aborted = true;
        finish();
    }
    void finish()
    {
        if (print.jobs[job].ended)
            return;
        print.jobs[job].ended = true;
        print.journal.append(QStringLiteral("print:end"));
    }
    void newPage() override
    {
        // A job starts with one empty page, so the first page needs no newPage.
        print.jobs[job].pages.append(QList<FakePrint::Block>());
        print.journal.append(QStringLiteral("print:newPage"));
    }
    void drawHeader(int, int y, int, const QString &left, const QString &middle,
                    const QString &right) override
    {
        // The x and width arguments are not recorded.
        print.jobs[job].headers.append({y, left, middle, right});
    }
    QSize chosenPage() override { return print.chosenPage; }
    FakePrint &print;
    int job;
};

class FakeSetup : public platform::PageSetup {
public:
    explicit FakeSetup(QSize s) : size(s) {}
    int pageWidth() override { return size.width(); }
    int pageHeight() override { return size.height(); }
    QSize size;
};

class FakeTextPrinter : public platform::StyledTextPrinter {
public:
    FakeTextPrinter(FakePrint &p, int job, const QTextDocument &doc) : print(p), job(job)
    {
        // An empty document gives no lines, so endOfText is true at once and drawnFraction is 1.
        if (!doc.isEmpty())
            lines = doc.toPlainText().split(QChar('\n'));
    }
    bool endOfText() override { return next >= lines.size(); }
    // For example, 3 of 4 lines taken gives 0.75.
    double drawnFraction() override { return lines.isEmpty() ? 1 : double(next) / lines.size(); }
    void drawBlock(int x, int y, int height) override
    {
        const QStringList drawn = take(height);
        print.jobs[job].pages.back().append({x, y, height, drawn.join(QChar('\r'))});
        print.journal.append(QStringLiteral("print:block"));
    }
    void skipBlock(int height) override { take(height); }
    QStringList take(int height)
    {
        QStringList drawn;
        int used = 0;
        // Takes whole lines while they fit, but always at least one while any remain; with
        // lineHeight 20 and height 50, two lines (40) fit and a third (60) does not.
        while (next < lines.size() && (drawn.isEmpty() || used + print.lineHeight <= height)) {
            drawn.append(lines[next++]);
            used += print.lineHeight;
        }
        return drawn;
    }
    FakePrint &print;
    int job;
    QStringList lines;
    qsizetype next = 0;
};

// The context is taken to be a FakeContext made by this fake; its index picks the job.
int jobOf(platform::PageContext &context) { return static_cast<FakeContext &>(context).job; }

} // namespace

std::unique_ptr<platform::PageContext> FakePrint::openPrinter()
{
    journal.append(QStringLiteral("print:open"));
    // exchange clears chosenGone before the hook runs, so a gone printer is reported on one open
    // only.
    if (!chosenGone.isEmpty() && onChosenPrinterGone)
        onChosenPrinterGone(std::exchange(chosenGone, QString()), QStringLiteral("Office Laser"));
    // The reason is set on every open and cleared when a printer exists.
    setWhyNoPrinter(noPrinter ? whyNoPrinterIs : QString());
    if (noPrinter)
        return nullptr;
    jobs.append(Job{});
    jobs.last().name = jobName();
    return std::make_unique<FakeContext>(*this, int(jobs.size() - 1));
}

std::unique_ptr<platform::PageSetup> FakePrint::newPageSetup()
{
    ++pageSetups;
    return std::make_unique<FakeSetup>(setupPage);
}

bool FakePrint::pageSetupDialog(platform::PageSetup &)
{
    ++pageSetupDialogs;
    journal.append(QStringLiteral("dialog:pageSetup"));
    if (onDialog)
        onDialog(QStringLiteral("pageSetup"));
    return acceptPageSetup;
}

std::unique_ptr<platform::PageContext> FakePrint::printDialog(platform::PageSetup *setup)
{
    ++printDialogs;
    journal.append(QStringLiteral("dialog:print"));
    if (onDialog)
        onDialog(QStringLiteral("print"));
    // The reason is set even when the user cancels, and a cancel or missing printer adds no job.
    setWhyNoPrinter(noPrinter ? whyNoPrinterIs : QString());
    if (!acceptPrint || noPrinter)
        return nullptr;
    Job job;
    job.throughDialog = true;
    job.withSetup = setup != nullptr;
    job.name = jobName();
    jobs.append(job);
    return std::make_unique<FakeContext>(*this, int(jobs.size() - 1));
}

std::unique_ptr<platform::StyledTextPrinter> FakePrint::styledTextPrinter(
    const QTextDocument &document, platform::PageContext &context, int columnWidth)
{
    const int job = jobOf(context);
    jobs[job].columnWidth = columnWidth;
    return std::make_unique<FakeTextPrinter>(*this, job, document);
}

bool FakePrint::previewDialog(const std::function<int(platform::PageContext &)> &draw)
{
    journal.append(QStringLiteral("dialog:preview"));
    setWhyNoPrinter(noPrinter ? whyNoPrinterIs : QString());
    if (noPrinter)
        return false;
    Job job;
    job.preview = true;
    job.name = jobName();
    jobs.append(job);
    {
        // The context lives only in this block, so its destructor ends the job before onDialog
        // runs.
        FakeContext context(*this, int(jobs.size() - 1));
        previewPages = draw(context);
    }
    if (onDialog)
        onDialog(QStringLiteral("preview"));
    return acceptPreview;
}

QString FakePrint::printedText(int job) const
{
    if (jobs.isEmpty())
        return {};
    // A negative job means the last one; blocks already join their lines with CR, so joining them
    // with CR yields one CR-broken text.
    const Job &j = jobs[job < 0 ? jobs.size() - 1 : job];
    QStringList parts;
    for (const auto &page : j.pages)
        for (const auto &b : page)
            parts.append(b.text);
    return parts.join(QChar('\r'));
}

// ---- hot keys

namespace {
class FakeGrab : public platform::HotKeyGrab {
public:
    FakeGrab(FakeHotKeys &k, std::function<void()> f) : keys(k), callback(std::move(f))
    {
        // Registers the address of its own callback; live counts grabs not yet destroyed.
        keys.callbacks.append(&callback);
        ++keys.live;
    }
    ~FakeGrab() override
    {
        keys.callbacks.removeAll(&callback);
        --keys.live;
    }
    FakeHotKeys &keys;
    std::function<void()> callback;
};
} // namespace

std::unique_ptr<platform::HotKeyGrab> FakeHotKeys::grab(int keyCode, int modifiers,
                                                        std::function<void()> onRelease)
{
    ++grabs;
    lastKeyCode = keyCode;
    lastModifiers = modifiers;
    // The attempt and its key and modifiers are recorded even when no grab is returned.
    if (refuse || unavailable)
        return nullptr;
    return std::make_unique<FakeGrab>(*this, std::move(onRelease));
}

void FakeHotKeys::release()
{
    // Walks a snapshot of the registered callbacks, in grab order.
    const auto live = callbacks;
    for (auto *f : live)
        (*f)();
}

// ---- dock

quint32 FakeDock::open()
{
    // 0 when no listener is set.
    lastHandle = listener ? listener->ApplicationGetDockTileMenu() : 0;
    return lastHandle;
}

bool FakeDock::choose(int index)
{
    if (!listener)
        return false;
    // The menu comes from the handle last opened; the index maps to its command code, or 0 when no
    // menu is found.
    platform::MenuMBS *menu = platform::MenuMBS::fromHandle(lastHandle);
    const quint32 code = menu ? menu->commandAt(index) : 0;
    return listener->ProcessCommand(0, code, lastHandle, index);
}

// ---- files

QString FakeFiles::resolve(const QString &colonPath)
{
    QStringList parts = colonPath.split(QChar(':'));
    // A leading colon is dropped, so ":a:b" and "a:b" both resolve to the temporary directory's
    // a/b.
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    return dir.path() + QChar('/') + parts.join(QChar('/'));
}

// ---- binding

quint32 FakeNotifications::notify(const QString &summary, const QString &body, quint32 replaces,
                                  const QStringList &actionKeys)
{
    if (!service)
        return 0;
    // A replacement keeps the id it replaces; otherwise ids count up from 1. Without a service
    // nothing is recorded and 0 comes back.
    const quint32 id = replaces ? replaces : ++next_;
    shown.append({id, summary, body, replaces, actionKeys});
    if (onNotify)
        onNotify(shown.last());
    return id;
}

void FakeNotifications::invoke(const QString &key)
{
    // Acts on the last notification shown; nothing happens when none is shown or no hook is set.
    if (onAction && !shown.isEmpty())
        onAction(shown.last().id, key);
}

FakePlatform::FakePlatform()
{
    platform::bind({&framework, &clipboard, &print, &desktop, &hotKeys, &dock, &log, &files,
                    &notifications, &primary});
    // Each yield ticks the desktop, so late copies land as the code under test yields.
    framework.onYield = [this] { desktop.tick(); };
}

// An empty set is bound when the fakes go.
FakePlatform::~FakePlatform() { platform::bind({}); }

} // namespace fakes
