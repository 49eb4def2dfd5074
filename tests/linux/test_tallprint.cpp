// Selections whose layout is taller or longer than one text layout can hold print whole, in
// order, and in time: each case prints to a PDF file in a child process under a watchdog.
#include "linux/desktop/linuxplatform.h"
#include "linux/print/qtprintservice.h"
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "printing/printoutput.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace styl = platform::styl;

namespace {

// Words of letters, about chars long, separated by single spaces.
QString prose(qsizetype chars)
{
    // Each piece is a word plus i % 97 and a space, and the loop stops once the length reaches
    // chars. For example, prose(12) builds "alpha0 bravo1 " (14 characters), truncates it to
    // "alpha0 bravo" and trims nothing. When the cut falls just after a space, trimming leaves
    // chars - 1 characters.
    static const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo",
                                        "fox",   "golf",  "hotel",   "india", "juliet",
                                        "kilo",  "lima",  "mike",    "nov",   "oscar"};
    QString t;
    t.reserve(chars + 16);
    for (int i = 0; t.size() < chars; ++i)
        t += QLatin1String(words[i % std::size(words)]) + QString::number(i % 97) + QChar(' ');
    t.truncate(chars);
    return t.trimmed();
}

// One printing case: a name the parent passes to the child, the whole text, and a single point
// size for all of it.
struct TallCase {
    const char *name;
    QString text; // CR line breaks
    int size;     // points
};

QList<TallCase> tallCases()
{
    // The cases are: a paragraph count far beyond the usual, glyphs so large that few fit on a
    // page, one long paragraph, and ten million characters with spaces but no line break.
    return {
        {"sixty_thousand_empty_lines", "First" + QString(60000, QChar('\r')) + "Last", 12},
        {"seven_hundred_fifty_characters_at_600pt", prose(750), 600},
        {"one_64K_paragraph_at_100pt", prose(64 * 1024), 100},
        {"a_10MB_single_line", prose(10 * 1000 * 1000), 12},
    };
}

// Comparison ignores spacing and line breaks because the text read back from the PDF breaks lines
// where the page did. The first case therefore reduces to "FirstLast" on both sides.
QString withoutSpaces(QString s)
{
    s.remove(QChar(' '));
    s.remove(QChar('\r'));
    s.remove(QChar('\n'));
    s.remove(QChar('\f'));
    return s;
}

} // namespace

// The child's half: prints the case named by TAPSEL_TALL_CASE into TAPSEL_TALL_PDF.
TEST(TallPrint, OneCaseInAChild)
{
    // Only the parent sets this variable, so a plain run of the suite skips this half.
    const QString name = qEnvironmentVariable("TAPSEL_TALL_CASE");
    if (name.isEmpty())
        GTEST_SKIP() << "runs in the child processes of TallPrint.EveryCaseFinishesInOrder";
    // The fake platform's services are copied, their print entry is replaced by the real service,
    // and the result is bound. The print service is held here until the function returns.
    fakes::FakePlatform fake;
    const auto print = platform::cups::makePrintService();
    auto s = platform::services();
    s.print = print.get();
    platform::bind(s);

    for (const TallCase &c : tallCases()) {
        if (name != QLatin1String(c.name))
            continue;
        platform::StyledTextField field(QFont("DejaVu Sans", 12), nullptr);
        styl::Run r;
        r.family = 20;
        r.size = qint16(c.size);
        // A single style run covers the whole text.
        field.setTextAndStyl(c.text, styl::encode({r}));
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(qEnvironmentVariable("TAPSEL_TALL_PDF"));
        QElapsedTimer t;
        t.start();
        {
            platform::cups::QtPageContext job(printer);
            PrintPages(field, job, kFixedPageWidth, kFixedPageHeight);
        }
        std::fprintf(stderr, "%s: printed in %.1f s\n", c.name, t.elapsed() / 1000.0);
        // Only the matching case prints. Falling out of the loop means the name matched no case.
        return;
    }
    FAIL() << "no case " << name.toStdString();
}

TEST(TallPrint, EveryCaseFinishesInOrder)
{
    // A child already has the variable set and must not start children of its own.
    if (!qEnvironmentVariableIsEmpty("TAPSEL_TALL_CASE"))
        GTEST_SKIP();
    // Generous: a hang is what this catches, not a slow machine.
    const int watchdogMs = qEnvironmentVariableIntValue("TAPSEL_TALL_WATCHDOG_S") > 0
                               ? qEnvironmentVariableIntValue("TAPSEL_TALL_WATCHDOG_S") * 1000
                               : 300 * 1000;
    QTemporaryDir dir;
    for (const TallCase &c : tallCases()) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAPSEL_TALL_CASE", c.name);
        env.insert("TAPSEL_TALL_PDF", pdf);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test binary, filtered to the child's half.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TallPrint.OneCaseInAChild"});
        // A hung child is killed and reaped, and the loop continues so that the remaining cases
        // still run.
        if (!child.waitForFinished(watchdogMs)) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << "did not finish within " << watchdogMs / 1000 << " s";
            continue;
        }
        // A crashed child leaves no PDF worth reading, so this ends the test.
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

        QProcess text;
        // Raw mode keeps the order in which the text was drawn, which is what checks that the
        // pages came out in order.
        text.start("pdftotext", {"-raw", pdf, "-"});
        text.waitForFinished(watchdogMs);
        const QString printed = withoutSpaces(QString::fromUtf8(text.readAllStandardOutput()));
        const QString expected = withoutSpaces(c.text);
        EXPECT_EQ(printed.size(), expected.size());
        // Where they part, if they do, rather than two megabytes of text.
        qsizetype at = 0;
        // Finds the first index at which the two texts differ. The message then shows 60
        // characters of each starting 20 before that point.
        while (at < printed.size() && at < expected.size() && printed.at(at) == expected.at(at))
            ++at;
        EXPECT_EQ(at, expected.size())
            << "printed: \"" << printed.mid(at - 20, 60).toStdString() << "\"\nexpected: \""
            << expected.mid(at - 20, 60).toStdString() << '"';
    }
}
