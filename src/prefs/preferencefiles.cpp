#include "prefs/preferencefiles.h"

#include "common/module1.h"
#include "platform/printerchoice.h"
#include "platform/services.h"
#include "prefs/preferenceswindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The preference folder, opened without following a link, when it is a folder that is the
// user's and that no one else can write to (so no one else can put a link or a FIFO in it);
// -1 otherwise. The caller closes it.
int openFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first line of a file, or nothing when it is not a readable plain file or its first
// line is longer than anything worth comparing. Line ends are LF, CRLF or a lone CR. A link
// is never followed, and whatever is opened is checked, without blocking, to be a plain
// file: a FIFO put there after any earlier look cannot hold Tapsel.
std::optional<QByteArray> firstLine(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    const int folder = openFolder(info.absolutePath());
    if (folder < 0)
        return std::nullopt;
    const int fd = ::openat(folder, QFile::encodeName(info.fileName()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(folder);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray head;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(Prefs::kMaxLineBytes + 1);
        qsizetype got = 0;
        while (got < head.size()) {
            const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        head.resize(got);
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    qsizetype end = head.size();
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' || head[i] == '\r') {
            end = i;
            break;
        }
    }
    if (end > Prefs::kMaxLineBytes)
        return std::nullopt;
    return head.left(end);
}

// Writes the bytes aside in the folder, then puts them in the file's place. The place is
// replaced, never followed: a link there is replaced by the file, its target left alone.
// Empty on success, else why not.
QString replaceFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const int folder = openFolder(info.absolutePath());
    if (folder < 0)
        return QStringLiteral("the folder is not the user's own");
    const QByteArray name = QFile::encodeName(info.fileName());
    QString why;
    QByteArray aside;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        aside =
            "." + name + "." + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
        fd = ::openat(folder, aside.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = qt_error_string(errno);
    } else {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        if (done != bytes.size() || ::fsync(fd) != 0)
            why = qt_error_string(errno);
        if (::close(fd) != 0 && why.isEmpty())
            why = qt_error_string(errno);
        if (why.isEmpty() && ::renameat(folder, aside.constData(), folder, name.constData()) != 0)
            why = qt_error_string(errno); // a folder in the file's place, say: the old stays
        if (!why.isEmpty())
            ::unlinkat(folder, aside.constData(), 0);
    }
    ::close(folder);
    return why;
}

// The folder and those above it as needed; a new folder is open to no one else for writing.
bool makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink())
        return true; // openFolder() decides whether it may be used
    if (!makeFolder(info.absolutePath()))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), 0755) == 0 || errno == EEXIST;
}

} // namespace

bool PreferenceFileIsTrue(const QString &colonPath, const QString &trueKeyword)
{
    const auto line = firstLine(platform::files().resolve(colonPath));
    if (!line)
        return false;
    // Decoding never fails: bytes that are not UTF-8 become replacement characters.
    return Module1::TextEquals(QString::fromUtf8(*line), trueKeyword);
}

void LoadPreferences()
{
    if (PreferenceFileIsTrue(Prefs::kPageSetUpFile, Prefs::kPageSetUpTrue)) {
        PreferencesWindow &w = PreferencesWindow::instance();
        w.PageSetUpCheckbox->setChecked(true);
        w.PrintDialogCheckbox->setChecked(false);
        Module1::ViewPageSetUp = true;
        Module1::ViewPrinterDialog = false;
    }
    if (PreferenceFileIsTrue(Prefs::kPrinterDialogFile, Prefs::kPrintDialogTrue)) {
        PreferencesWindow &w = PreferencesWindow::instance();
        w.PrintDialogCheckbox->setChecked(true);
        w.PageSetUpCheckbox->setChecked(false);
        Module1::ViewPageSetUp = false;
        Module1::ViewPrinterDialog = true;
    }
    Module1::DockPageSetUpPref = false;
    Module1::DockPrintDialogPref = false;
    Prefs::LoadPrintOptions();
}

QString Prefs::ChosenPrinter()
{
    const QString path = platform::files().resolve(kPrinterFile);
    const auto line = firstLine(path);
    if (!line || line->isEmpty())
        return {};
    QString name = QString::fromUtf8(*line);
    if (Module1::TextEquals(name, kSystemDefaultPrinter))
        return {};
    if (!platform::IsQueueName(name)) {
        platform::log().DebugMessageMBS(
            QStringLiteral("Tapsel ignores \"%1\": it names no printer.").arg(path));
        return {};
    }
    return name;
}

bool Prefs::ChoosePrinter(const QString &queue)
{
    platform::print().setChosenPrinter(queue);
    return WritePreferenceFile(kPrinterFile, queue.isEmpty() ? kSystemDefaultPrinter : queue);
}

bool Prefs::SetPageHeader(bool on)
{
    Module1::PageHeader = on;
    return WritePreferenceFile(kPageHeaderFile, on ? kPageHeaderTrue : kPageHeaderFalse);
}

void Prefs::LoadPrintOptions()
{
    Module1::PageHeader = PreferenceFileIsTrue(kPageHeaderFile, kPageHeaderTrue);
    if (!platform::services().print)
        return;
    platform::PrintService &print = platform::print();
    print.setChosenPrinter(ChosenPrinter());
    const auto line = firstLine(platform::files().resolve(kDialogChoicesFile));
    print.setDialogChoices(line ? platform::DecodeDialogChoices(QString::fromUtf8(*line))
                                : platform::DialogChoices());
    print.onDialogChoices = [](const platform::DialogChoices &choices) {
        WritePreferenceFile(kDialogChoicesFile, platform::EncodeDialogChoices(choices));
        // Another printer chosen in the Print dialog is Tapsel's printer from now on.
        const QString chosen = platform::print().chosenPrinter();
        if (chosen != ChosenPrinter())
            ChoosePrinter(chosen);
    };
}

bool Prefs::WritePreferenceFile(const QString &colonPath, const QString &keyword)
{
    const QString path = platform::files().resolve(colonPath);
    QString why;
    if (path.isEmpty()) {
        why = QStringLiteral("no such place");
    } else if (!makeFolder(QFileInfo(path).absolutePath())) {
        why = QStringLiteral("cannot create the folder");
    } else {
        why = replaceFile(path, keyword.toUtf8() + '\n');
    }
    if (why.isEmpty())
        return true;
    platform::log().DebugMessageMBS(QStringLiteral("Tapsel could not save \"%1\": %2")
                                        .arg(path.isEmpty() ? colonPath : path, why));
    return false;
}

void SavePreferences()
{
    PreferencesWindow &w = PreferencesWindow::instance();
    const bool pageSetUp = w.PageSetUpCheckbox->isChecked();
    const bool printDialog = w.PrintDialogCheckbox->isChecked();
    Prefs::WritePreferenceFile(Prefs::kPageSetUpFile,
                               pageSetUp ? Prefs::kPageSetUpTrue : Prefs::kPageSetUpFalse);
    Prefs::WritePreferenceFile(Prefs::kPrinterDialogFile,
                               printDialog ? Prefs::kPrintDialogTrue : Prefs::kPrintDialogFalse);
}
