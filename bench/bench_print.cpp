// Printing benchmarks, side by side in one run:
//  - the style-record merge (MergeStyleRecords) and the field merge (MergeStyleRuns) at 1, 1000
//    and 32767 runs, with a yield that does nothing and with the platform's real one;
//  - composing and printing a 100-page selection (about 300 KB, a few styles) to a PDF file
//    through the real styled-text printer, against enscript and paps on the same text;
//  - a page of 2,000 colour emoji against the same lines of letters.
//
//   cmake --build build --target tapsel_bench && build/bench/tapsel_bench [RUNS [table | sizes |
//   header | lists | tapsel [COPIES] | columns [COPIES]]]
//
// RUNS (default 5) is how many times each case runs; the median is reported. The print table's
// cases take turns, round after round, and report wall and CPU time (user + system); "table"
// prints that table alone, "sizes" the same for selections of 3 KB to 2.7 MB (1 to 1,000 pages),
// Chromium's print to PDF among them (paps on the longest only with TAPSEL_BENCH_PAPS set: it
// takes minutes). "tapsel" runs Tapsel's own print alone (for a profiler, or for time
// and memory against size: COPIES selections one after the other, default 1, or its first
// TAPSEL_BENCH_CHARS characters; the PDF is kept where TAPSEL_BENCH_PDF says). "header" prints
// Tapsel's way without and with the page header, round after round, and reports what the header
// costs as a ratio; "lists" likewise without and with every line a numbered list item (markers,
// indents, space above paragraphs). "columns" prints COPIES times about 300 KB of tab-separated
// cells (default 1) and the same text with a space for each tab, round after round, and reports
// what lining up the columns costs as a ratio. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise. Build with optimisation (the default RelWithDebInfo).
#include "common/module1.h"
#include "linux/desktop/linuxplatform.h"
#include "linux/print/qtprintservice.h"
#include "platform/points.h"
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "printing/composition.h"
#include "printing/printoutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>

namespace styl = platform::styl;

namespace {

class NoYield : public platform::Framework {
public:
    void beep() override {}
    void messageBox(const QString &) override {}
    void yield() override {}
    void waitYield() override {}
    void openUrl(const QString &) override {}
    QSize mainScreenSize() override { return {1440, 900}; }
};

double medianMs(int runs, const std::function<void()> &setUp, const std::function<void()> &work)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        setUp();
        QElapsedTimer t;
        t.start();
        work();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

void bindFramework(platform::Framework *framework, platform::PrintService *print)
{
    platform::Services s;
    s.framework = framework;
    s.print = print;
    platform::bind(s);
}

// n runs of 20 bytes, one every 10 characters, cycling through four styles.
QList<styl::Run> runsOf(int n)
{
    QList<styl::Run> runs;
    for (int i = 0; i < n; ++i) {
        styl::Run r;
        r.start = 10 * i;
        r.family = qint16(i % 2 ? 21 : 20);
        r.face = quint8(i % 4 == 1 ? styl::Bold : i % 4 == 3 ? styl::Italic : 0);
        r.size = qint16(i % 4 == 2 ? 14 : 12);
        r.lineHeight = 16;
        r.ascent = 12;
        runs.append(r);
    }
    return runs;
}

QString textOf(int runs)
{
    QString t;
    for (int i = 0; i < runs; ++i)
        t += QStringLiteral("word%1 ").arg(i % 10000, 4, 10, QChar('0'));
    return t;
}

// About 300 KB of prose in lines of 50 to 75 characters, a blank line between paragraphs.
QString selectionText()
{
    static const char *const words[] = {
        "the",    "printer", "selection", "of",     "a",       "paragraph", "with",   "styles",
        "and",    "lines",   "which",     "page",   "column",  "text",      "in",     "points",
        "letter", "between", "every",     "window", "quickly", "together",  "before", "after",
        "is",     "to",      "document",  "user",   "copy",    "clipboard", "prints", "block"};
    QRandomGenerator rng(42);
    QString text;
    int lineInParagraph = 0;
    while (text.size() < 300 * 1024) {
        QString line;
        const int target = int(rng.bounded(50, 76));
        while (line.size() < target)
            line += QLatin1String(words[rng.bounded(int(std::size(words)))]) + QChar(' ');
        text += line.trimmed() + QChar('\r');
        if (++lineInParagraph == int(rng.bounded(4, 12))) {
            text += QChar('\r');
            lineInParagraph = 0;
        }
    }
    return text;
}

// About 300 KB of table rows: four to seven cells of words and numbers with a tab between
// them, a line of prose after every hundred rows.
QString tableText()
{
    static const char *const words[] = {"ferry",          "harbour",    "pier",       "water taxi",
                                        "island shuttle", "night boat", "lighthouse", "old town",
                                        "buoys",          "fuel"};
    QRandomGenerator rng(7);
    QString text;
    for (int row = 1; text.size() < 300 * 1024; ++row) {
        const int cells = int(rng.bounded(4, 8));
        for (int c = 0; c < cells; ++c) {
            if (c)
                text += QChar('\t');
            text += c % 2 ? QString::number(rng.bounded(100000) / 100.0, 'f', 2)
                          : QLatin1String(words[rng.bounded(int(std::size(words)))]);
        }
        text += row % 100 ? QStringLiteral("\r") : QStringLiteral("\rTotals of the week\r");
    }
    return text;
}

// A run of one of four styles about every 200 characters.
QByteArray selectionStyles(const QString &text)
{
    QList<styl::Run> runs = runsOf(4);
    QList<styl::Run> all;
    for (int at = 0, i = 0; at < text.size(); at += 200, ++i) {
        styl::Run r = runs.at(i % 4);
        r.start = at;
        all.append(r);
    }
    return styl::encode(all);
}

// Every line of text a numbered list item, and space above the first line of each paragraph.
platform::BlockLayout listLayout(const QString &text)
{
    platform::BlockLayout layout;
    const QStringList lines = text.split(QChar('\r'));
    bool afterBlank = false;
    for (qint32 k = 0, number = 1; k < lines.size(); ++k) {
        if (lines[k].isEmpty()) {
            afterBlank = true;
            continue;
        }
        layout.paragraphs.append(
            {k, afterBlank ? 6.0 : 0.0, 30, QString::number(number++) + QChar('.')});
        afterBlank = false;
    }
    return layout;
}

// A page of n emoji (eighty different faces), or of as many letters in the same lines.
QString pageOf(int n, bool emoji)
{
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i && i % 25 == 0)
            text += QChar('\r');
        text +=
            emoji ? QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F600 + i % 80)}.data(), 1)
                  : QString(QChar('a' + i % 26));
    }
    return text;
}

double runCommand(int runs, const QString &command)
{
    return medianMs(
        runs, [] {},
        [&] {
            QProcess p;
            p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
            p.waitForFinished(-1);
            if (p.exitCode() != 0)
                std::fprintf(stderr, "%s failed: %s\n", qPrintable(command),
                             p.readAllStandardError().constData());
        });
}

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

int psPages(const QString &ps)
{
    QFile f(ps);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count("\n%%Page: "));
}

// Wall and CPU time (user + system) of this process and of its children waited for.
struct Clocks {
    double wallMs = 0, cpuMs = 0;
    static Clocks now()
    {
        const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        timespec wall{};
        clock_gettime(CLOCK_MONOTONIC, &wall);
        return {wall.tv_sec * 1e3 + wall.tv_nsec / 1e6, ms(self.ru_utime) + ms(self.ru_stime) +
                                                            ms(children.ru_utime) +
                                                            ms(children.ru_stime)};
    }
};

// Runs a program with its standard output into a file, as a shell's redirection would.
void runProgram(const QString &program, const QStringList &arguments, const QString &out)
{
    QProcess p;
    p.setStandardOutputFile(out);
    p.start(program, arguments);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
}

// The selection as a text file for enscript and paps, and as a web page for Chromium.
void writeSelection(const QString &selection, const QString &txt, const QString &html)
{
    QString lf = selection;
    lf.replace(QChar('\r'), QChar('\n'));
    QFile f(txt);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(lf.toUtf8());
    QFile h(html);
    h.open(QIODevice::WriteOnly | QIODevice::Truncate);
    h.write("<!DOCTYPE html><meta charset=utf-8><pre style=\"white-space: pre-wrap; font: 12pt "
            "serif\">" +
            lf.toHtmlEscaped().toUtf8() + "</pre>");
}

struct Yield {
    const char *name;
    platform::Framework *framework;
};

void benchMerges(int runs, const QList<Yield> &yields, platform::PrintService *print)
{
    std::printf("Merging style runs (the selection's n runs and the stamp's one):\n");
    std::printf("%-22s %8s %14s %14s\n", "", "runs", yields[0].name, yields[1].name);
    for (const int n : {1, 1000, 32767}) {
        const QByteArray a = styl::encode(runsOf(n));
        const QByteArray b = styl::encode(runsOf(1));
        double ms[2];
        for (int y = 0; y < 2; ++y) {
            bindFramework(yields[y].framework, print);
            ms[y] = medianMs(
                runs, [] {}, [&] { MergeStyleRecords(a, b, 10 * n); });
        }
        std::printf("%-22s %8d %14.3f %14.3f\n", "MergeStyleRecords", n, ms[0], ms[1]);
    }
    for (const int n : {1, 1000, 32767}) {
        platform::StyledTextField first(platform::classicFont("System", 12), nullptr);
        platform::StyledTextField second(platform::classicFont("system", 10), nullptr);
        const QString text = textOf(n);
        const QByteArray record = styl::encode(runsOf(n));
        double ms[2];
        for (int y = 0; y < 2; ++y) {
            bindFramework(yields[y].framework, print);
            ms[y] = medianMs(
                runs,
                [&] {
                    first.setTextAndStyl(text, record);
                    second.setText(StampText(QDateTime::currentDateTime()));
                },
                [&] { MergeStyleRuns(first, second); });
        }
        std::printf("%-22s %8d %14.3f %14.3f\n", "MergeStyleRuns", n, ms[0], ms[1]);
    }
}

struct TapselPrint {
    double ms = 0, composeMs = 0, loopMs = 0;
};

// The palette's two fields; they live on from print to print, as the palette's do.
struct Fields {
    platform::StyledTextField field1{platform::classicFont("System", 12), nullptr};
    platform::StyledTextField field2{platform::classicFont("system", 10), nullptr};
};

// As a print command does it: the captured text and runs into EditField1, the stamp into
// EditField2, the merge, then the page loop on the fixed page into a PDF file.
TapselPrint printOnce(Fields &fields, const QString &selection, const QByteArray &styles,
                      const QString &pdf, const platform::BlockLayout &layout = {})
{
    TapselPrint r;
    QElapsedTimer t;
    t.start();
    fields.field1.setTextAndStyl(selection, styles, layout);
    // A fixed moment, so that two builds print the same pages.
    fields.field2.setText(StampText(QDateTime(QDate(2026, 12, 24), QTime(18, 30))));
    MergeStyleRuns(fields.field1, fields.field2);
    r.composeMs = t.nsecsElapsed() / 1e6;
    t.restart();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                       QMarginsF(18, 36, 18, 36)));
    {
        platform::cups::QtPageContext job(printer);
        PrintPages(fields.field1, job, kFixedPageWidth, kFixedPageHeight);
        r.loopMs = t.nsecsElapsed() / 1e6; // the job's end, writing the file, follows
    }
    r.ms = t.nsecsElapsed() / 1e6 + r.composeMs;
    return r;
}

// What one print left to the event loop is done before the next starts, as between presses.
void beforePrint(const QString &pdf)
{
    QFile::remove(pdf);
    QCoreApplication::processEvents();
}

TapselPrint benchTapsel(int runs, Fields &fields, const QString &selection,
                        const QByteArray &styles, const QString &pdf)
{
    TapselPrint r;
    r.ms = medianMs(
        runs, [&] { beforePrint(pdf); }, [&] { r = printOnce(fields, selection, styles, pdf); });
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const bool tapselOnly = argc > 2 && QByteArray(argv[2]) == "tapsel";
    const bool tableOnly = argc > 2 && QByteArray(argv[2]) == "table";
    const bool headerOnly = argc > 2 && QByteArray(argv[2]) == "header";
    const bool sizesOnly = argc > 2 && QByteArray(argv[2]) == "sizes";
    const bool listsOnly = argc > 2 && QByteArray(argv[2]) == "lists";
    const bool columnsOnly = argc > 2 && QByteArray(argv[2]) == "columns";
    const int copies = (tapselOnly || columnsOnly) && argc > 3 ? qMax(1, atoi(argv[3])) : 1;
    NoYield noYield;
    const auto realFramework = platform::desktop::makeFramework();
    const auto print = platform::cups::makePrintService();
    Fields fields;

    std::printf("Median of %d runs, milliseconds.\n\n", runs);
    if (columnsOnly) {
        bindFramework(realFramework.get(), print.get());
        QTemporaryDir columnsDir;
        const QString pdf = columnsDir.filePath("columns.pdf");
        const QString table = tableText().repeated(copies);
        QString spaced = table;
        spaced.replace(QChar('\t'), QChar(' '));
        // Rounds alternate, so that load from elsewhere falls on both alike.
        QList<double> ms[2], composeMs[2];
        int pages[2] = {0, 0};
        for (int i = 0; i < runs; ++i) {
            for (const int tabs : {0, 1}) {
                const QString &text = tabs ? table : spaced;
                beforePrint(pdf);
                const TapselPrint r = printOnce(fields, text, selectionStyles(text), pdf);
                ms[tabs].append(r.ms);
                composeMs[tabs].append(r.composeMs);
                pages[tabs] = pdfPages(pdf);
            }
        }
        const auto median = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v.at(v.size() / 2);
        };
        std::printf("%lld characters of table rows, printed to a file (real yield):\n",
                    qlonglong(table.size()));
        std::printf("%-28s %6s %12s %12s\n", "", "pages", "composing", "in all");
        std::printf("%-28s %6d %12.1f %12.1f\n", "a space between cells", pages[0],
                    median(composeMs[0]), median(ms[0]));
        std::printf("%-28s %6d %12.1f %12.1f\n", "a tab, columns lined up", pages[1],
                    median(composeMs[1]), median(ms[1]));
        std::printf("%-28s %6s %12s %12.2f\n", "  ratio", "", "", median(ms[1]) / median(ms[0]));
        platform::bind({});
        return 0;
    }
    if (!tapselOnly && !tableOnly && !headerOnly && !sizesOnly && !listsOnly)
        benchMerges(runs, {{"no-op yield", &noYield}, {"real yield", realFramework.get()}},
                    print.get());

    // The same selection three ways.
    QTemporaryDir dir;
    QString selection = selectionText().repeated(copies);
    // A shorter selection for the one print alone: about 3,000 characters a page.
    if (const int chars = qEnvironmentVariableIntValue("TAPSEL_BENCH_CHARS");
        tapselOnly && chars > 0)
        selection.truncate(chars);
    const QByteArray styles = selectionStyles(selection);
    const QString txt = dir.filePath("selection.txt");
    std::printf("\nA selection of %lld characters in %lld lines, %lld style runs, printed to a "
                "file (real yield):\n",
                qlonglong(selection.size()), qlonglong(selection.count(QChar('\r'))),
                qlonglong(styl::decode(styles, selection.size()).size()));
    const QString ours = dir.filePath("tapsel.pdf");
    TapselPrint tapsel;
    if (tapselOnly) {
        bindFramework(realFramework.get(), print.get());
        QList<double> cpu;
        tapsel.ms = medianMs(
            runs, [&] { beforePrint(ours); },
            [&] {
                const Clocks before = Clocks::now();
                tapsel = printOnce(fields, selection, styles, ours);
                cpu.append(Clocks::now().cpuMs - before.cpuMs);
            });
        std::sort(cpu.begin(), cpu.end());
        std::printf("Tapsel: %.1f ms, CPU %.1f ms (last run: composing %.1f, the page loop %.1f), "
                    "%d pages\n",
                    tapsel.ms, cpu.at(cpu.size() / 2), tapsel.composeMs, tapsel.loopMs,
                    pdfPages(ours));
        // To compare what two builds print.
        if (const QString keep = qEnvironmentVariable("TAPSEL_BENCH_PDF"); !keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(ours, keep);
        }
        platform::bind({});
        return 0;
    }

    if (listsOnly) {
        bindFramework(realFramework.get(), print.get());
        const platform::BlockLayout layout = listLayout(selection);
        QList<double> plain, listed;
        int plainPages = 0, listedPages = 0;
        for (int i = 0; i < runs; ++i) {
            for (const bool on : {false, true}) {
                beforePrint(ours);
                (on ? listed : plain)
                    .append(printOnce(fields, selection, styles, ours,
                                      on ? layout : platform::BlockLayout())
                                .ms);
                (on ? listedPages : plainPages) = pdfPages(ours);
            }
        }
        std::sort(plain.begin(), plain.end());
        std::sort(listed.begin(), listed.end());
        const double without = plain[plain.size() / 2], with = listed[listed.size() / 2];
        std::printf("Every line a list item: without %.1f ms (%d pages), with %.1f ms (%d pages, "
                    "%lld markers): %.2f times\n",
                    without, plainPages, with, listedPages, qlonglong(layout.paragraphs.size()),
                    with / without);
        platform::bind({});
        return 0;
    }

    if (headerOnly) {
        bindFramework(realFramework.get(), print.get());
        // Rounds alternate, so that load from elsewhere falls on both alike.
        QList<double> plain, headed;
        for (int i = 0; i < runs; ++i) {
            for (const bool on : {false, true}) {
                Module1::PageHeader = on;
                beforePrint(ours);
                (on ? headed : plain).append(printOnce(fields, selection, styles, ours).ms);
            }
        }
        Module1::PageHeader = false;
        std::sort(plain.begin(), plain.end());
        std::sort(headed.begin(), headed.end());
        const double without = plain[plain.size() / 2], with = headed[headed.size() / 2];
        std::printf("Page header: without %.1f ms, with %.1f ms (%d pages): %.2f times\n", without,
                    with, pdfPages(ours), with / without);
        platform::bind({});
        return 0;
    }

    // The cases take turns, round after round (each round starting one case later), so that
    // load from elsewhere on the machine falls on all of them alike; each reports its median.
    // CPU time (user + system) is less disturbed by that load than wall time.
    struct Case {
        QString name, output;
        std::function<void()> setUp, work;
        std::function<int()> pages;
    };
    TapselPrint unpaced;
    const QString html = dir.filePath("selection.html");
    const QString chromiumPdf = dir.filePath("chromium.pdf");
    // The table for one selection; full adds the no-op yield's row.
    const auto table = [&](const QString &selection, const QByteArray &styles, bool full) {
        writeSelection(selection, txt, html);
        QList<Case> cases;
        cases.append({"Tapsel (compose + PDF)", "PDF",
                      [&] {
                          bindFramework(realFramework.get(), print.get());
                          beforePrint(ours);
                      },
                      [&] { tapsel = printOnce(fields, selection, styles, ours); },
                      [&] { return pdfPages(ours); }});
        // The same with a yield that does nothing: what the real yield's pacing costs.
        if (full)
            cases.append({"  the same, no-op yield", "PDF",
                          [&] {
                              bindFramework(&noYield, print.get());
                              beforePrint(ours);
                          },
                          [&] { unpaced = printOnce(fields, selection, styles, ours); },
                          [&] { return pdfPages(ours); }});
        const QString psOut = dir.filePath("out.ps");
        if (!QStandardPaths::findExecutable("enscript").isEmpty())
            cases.append({"enscript", "PostScript", [] {},
                          [&] {
                              runProgram(QStringLiteral("enscript"),
                                         {QStringLiteral("-q"), QStringLiteral("-B"),
                                          QStringLiteral("--word-wrap"),
                                          QStringLiteral("-fTimes-Roman12"), QStringLiteral("-o-"),
                                          txt},
                                         psOut);
                          },
                          [&] { return psPages(psOut); }});
        int papsRow = -1;
        // paps takes minutes on the longest selection: there only when TAPSEL_BENCH_PAPS is set.
        if (!QStandardPaths::findExecutable("paps").isEmpty() &&
            (selection.size() < 1000 * 1000 || qEnvironmentVariableIsSet("TAPSEL_BENCH_PAPS"))) {
            papsRow = int(cases.size());
            // This paps writes PostScript only (--format=pdf came with 0.7).
            cases.append({"paps", "PostScript", [] {},
                          [&] {
                              runProgram(QStringLiteral("paps"),
                                         {QStringLiteral("--font=DejaVu Sans 12"), txt}, psOut);
                          },
                          [&] { return psPages(psOut); }});
        }
        // Chromium's own print to PDF of the same text in a page of its own, as a browser prints
        // it.
        if (const QString chromium = QStandardPaths::findExecutable("chromium");
            !chromium.isEmpty())
            cases.append({"Chromium", "PDF", [&] { QFile::remove(chromiumPdf); },
                          [&, chromium] {
                              runProgram(chromium,
                                         {"--headless", "--no-sandbox", "--disable-gpu",
                                          "--no-pdf-header-footer", "--print-to-pdf=" + chromiumPdf,
                                          html},
                                         dir.filePath("chromium.out"));
                          },
                          [&] { return pdfPages(chromiumPdf); }});
        QList<int> pages(cases.size(), -1);
        QList<QList<double>> wallMs(cases.size()), cpuMs(cases.size());
        for (int round = 0; round < runs; ++round) {
            for (int k = 0; k < cases.size(); ++k) {
                const int i = (k + round) % int(cases.size());
                cases.at(i).setUp();
                const Clocks before = Clocks::now();
                cases.at(i).work();
                const Clocks after = Clocks::now();
                wallMs[i].append(after.wallMs - before.wallMs);
                cpuMs[i].append(after.cpuMs - before.cpuMs);
                if (pages[i] < 0)
                    pages[i] = cases.at(i).pages();
            }
        }
        const auto median = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v.at(v.size() / 2);
        };
        std::printf("%-24s %-11s %6s %10s %8s %10s %8s\n", "", "output", "pages", "wall ms",
                    "vs paps", "CPU ms", "vs paps");
        const auto ratio = [&](double ms, double papsMs) {
            return papsRow >= 0 ? QString::number(ms / papsMs, 'f', 2) : QStringLiteral("-");
        };
        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases.at(i);
            const double wall = median(wallMs.at(i)), cpu = median(cpuMs.at(i));
            const double papsWall = papsRow >= 0 ? median(wallMs.at(papsRow)) : 1;
            const double papsCpu = papsRow >= 0 ? median(cpuMs.at(papsRow)) : 1;
            std::printf("%-24s %-11s %6d %10.1f %8s %10.1f %8s\n", qPrintable(c.name),
                        qPrintable(c.output), pages.at(i), wall, qPrintable(ratio(wall, papsWall)),
                        cpu, qPrintable(ratio(cpu, papsCpu)));
        }
        std::printf("(Tapsel's last run: composing %.1f ms, the page loop %.1f ms, then the file",
                    tapsel.composeMs, tapsel.loopMs);
        if (full)
            std::printf("; with the no-op yield %.1f and %.1f", unpaced.composeMs, unpaced.loopMs);
        std::printf(".)\n");
    };
    if (sizesOnly) {
        // 3 KB, 30 KB, 300 KB and 2.7 MB: about 1, 10, 100 and 1,000 of Tapsel's pages.
        for (const qsizetype chars : {3 * 1024, 30 * 1024, 300 * 1024, 2700 * 1024}) {
            const QString part =
                selectionText().repeated(int(chars / (300 * 1024)) + 1).left(chars);
            std::printf("\n%lld characters:\n", qlonglong(part.size()));
            table(part, selectionStyles(part), false);
        }
        platform::bind({});
        return 0;
    }
    table(selection, styles, true);
    if (tableOnly) {
        platform::bind({});
        return 0;
    }

    // To PDF through Ghostscript: slow (seconds), measured on their own.
    if (!QStandardPaths::findExecutable("ps2pdf").isEmpty()) {
        const QString pdfOut = dir.filePath("out.pdf");
        const QString e =
            QStringLiteral("enscript -q -B --word-wrap -f Times-Roman12 -o - '%1'").arg(txt);
        const QString p = QStringLiteral("paps --font='DejaVu Sans 12' '%1'").arg(txt);
        std::printf("\nThe same to PDF through ps2pdf (median of %d, wall ms):\n", runs);
        const auto row = [&](const char *name, const QString &command) {
            const double ms = runCommand(runs, command);
            std::printf("%-24s %6d %10.1f\n", name, pdfPages(pdfOut), ms);
        };
        if (!QStandardPaths::findExecutable("enscript").isEmpty())
            row("enscript | ps2pdf", e + QStringLiteral(" | ps2pdf - '%1'").arg(pdfOut));
        if (!QStandardPaths::findExecutable("paps").isEmpty())
            row("paps | ps2pdf", p + QStringLiteral(" | ps2pdf - '%1'").arg(pdfOut));
    }

    // Colour emoji are drawn as pictures: what a page full of them costs over letters.
    bindFramework(realFramework.get(), print.get());
    const QString emoji = pageOf(2000, true), letters = pageOf(2000, false);
    const double emojiMs = benchTapsel(runs, fields, emoji, selectionStyles(emoji), ours).ms;
    const int emojiPages = pdfPages(ours);
    const double lettersMs = benchTapsel(runs, fields, letters, selectionStyles(letters), ours).ms;
    std::printf("\nA page of 2,000 colour emoji against the same lines of letters (real yield):\n");
    std::printf("%-24s %6s %12s\n", "", "pages", "ms");
    std::printf("%-24s %6d %12.1f\n", "emoji", emojiPages, emojiMs);
    std::printf("%-24s %6d %12.1f\n", "letters", pdfPages(ours), lettersMs);
    std::printf("%-24s %6s %12.1f\n", "  emoji cost more by", "", emojiMs - lettersMs);
    platform::bind({});
    return 0;
}
