// The print service on Qt PrintSupport: the styled-text printer's pages in a PDF file, and
// printing through a private CUPS (CUPS_SERVER, with its queue writing TAPSEL_PDF_OUT; see
// scripts/e2e/cups.sh): what reaches paper, at what size, and no printer when CUPS has none.
#include "linux/desktop/linuxplatform.h"
#include "linux/print/cupsdestinations.h"
#include "linux/print/qtprintservice.h"
#include "platform/styl.h"
#include "platform/styledtextfield.h"
#include "printing/printoutput.h"
#include "support/fakes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocalServer>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << s.width() << "x" << s.height(); }

using platform::StyledTextField;
namespace styl = platform::styl;

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString words(const QString &text) { return text.simplified(); }

// The text of each page, whitespace made single spaces.
QStringList pageTexts(const QString &pdf)
{
    // In the order drawn: the reading-order guess reorders lines of mixed sizes.
    QStringList pages = run("pdftotext", {"-raw", pdf, "-"}).split(QChar('\f'));
    if (!pages.isEmpty() && words(pages.last()).isEmpty())
        pages.removeLast(); // pdftotext ends every page with a form feed
    for (QString &p : pages)
        p = words(p);
    return pages;
}

int pageCount(const QString &pdf)
{
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSize paperSize(const QString &pdf)
{
    const auto m =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()))
                        : QSize();
}

// The user at the dialogs: in Page Setup picks the paper and accepts; accepts Print as it comes.
class User : public QObject {
public:
    explicit User(const QString &paper) : paper_(paper)
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (qobject_cast<QPageSetupDialog *>(dialog))
                    for (QComboBox *c : dialog->findChildren<QComboBox *>())
                        if (const int i = c->findText(paper_); i >= 0)
                            c->setCurrentIndex(i);
                if (qobject_cast<QPageSetupDialog *>(dialog) ||
                    qobject_cast<QPrintDialog *>(dialog)) {
                    seen.append(dialog->windowTitle());
                    dialog->accept();
                }
            }
        });
        poll_.start(50);
    }
    QStringList seen;

private:
    QString paper_;
    QTimer poll_;
};

// Height in points of the box pdftotext gives each word (about the font's size).
QHash<QString, double> wordHeights(const QString &pdf)
{
    QHash<QString, double> h;
    static const QRegularExpression word(
        "<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]+)</word>");
    auto it = word.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        h.insert(m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    return h;
}

styl::Run runAt(int start, int size, quint8 face = 0)
{
    styl::Run r;
    r.start = start;
    r.family = 21; // Helvetica
    r.size = qint16(size);
    r.face = face;
    return r;
}

// A field whose paragraphs each have a size of their own.
void fill(StyledTextField &field, const QList<QPair<QString, int>> &paragraphs)
{
    QString text;
    QList<styl::Run> runs;
    for (const auto &[p, size] : paragraphs) {
        if (!text.isEmpty())
            text += QChar('\r');
        runs.append(runAt(int(text.size()), size));
        text += p;
    }
    field.setTextAndStyl(text, styl::encode(runs));
}

// Tall letters: no two lines of 380 points fit into one 672-point block, three small lines and
// one tall one do.
const QList<QPair<QString, int>> kThreeBlocks{
    {"Small", 12}, {"Large", 36}, {"B", 380}, {"C", 380}, {"D", 380}};
const QStringList kThreeBlocksPages{"Small Large B", "C", "D"};

// The in-memory platform with the real print service bound in place of its stand-in.
class RealPrintService : public ::testing::Test {
protected:
    void SetUp() override
    {
        print = platform::cups::makePrintService();
        auto s = platform::services();
        s.print = print.get();
        platform::bind(s);
        field = std::make_unique<StyledTextField>(QFont("DejaVu Sans", 12), nullptr);
    }

    // A print job into a PDF file on a Letter page that draws on all but half-inch margins.
    std::unique_ptr<platform::cups::QtPageContext> pdfJob(const QString &path)
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                           QMarginsF(36, 36, 36, 36)));
        return std::make_unique<platform::cups::QtPageContext>(printer);
    }

    fakes::FakePlatform platform_;
    std::unique_ptr<platform::PrintService> print;
    std::unique_ptr<StyledTextField> field;
    QTemporaryDir dir;
};

// The page loop on a PDF file, with the layout window given.
void printPages(const QTextDocument &doc, platform::cups::QtPageContext &job, int windowChars)
{
    auto printer =
        platform::cups::makeStyledTextPrinter(doc, job, kFixedPageWidth - 48, windowChars);
    while (!printer->endOfText()) {
        printer->drawBlock(36, 36, kFixedPageHeight - 48);
        if (!printer->endOfText())
            job.newPage();
    }
}

} // namespace

TEST_F(RealPrintService, BlocksBecomePagesWithNoEmptyPageAfterTheLast)
{
    struct Case {
        const char *name;
        QList<QPair<QString, int>> paragraphs;
        QStringList pages;
    };
    const QList<Case> cases{
        {"three blocks", kThreeBlocks, kThreeBlocksPages},
        {"sizes no page holds print at the largest one does",
         {{"I", 700}, {"J", 32000}, {"next", 12}},
         {"I", "J next"}},
        {"one short line", {{"Hello paper", 12}}, {"Hello paper"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        fill(*field, c.paragraphs);
        PrintPages(*field, *pdfJob(pdf), kFixedPageWidth, kFixedPageHeight);
        EXPECT_EQ(pageCount(pdf), c.pages.size());
        EXPECT_EQ(pageTexts(pdf), c.pages);
    }

    // An empty field draws no block: the job never starts and nothing is written.
    field->setText(QString());
    PrintPages(*field, *pdfJob(dir.filePath("empty.pdf")), kFixedPageWidth, kFixedPageHeight);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("empty.pdf")));
}

TEST_F(RealPrintService, LongTextPrintsWholeAndTheSameWhateverTheLayoutWindow)
{
    // Paragraphs of many lengths and three styles; one paragraph runs over several pages.
    QRandomGenerator rng(7);
    QString text;
    QList<styl::Run> runs;
    const int sizes[] = {12, 18, 9};
    for (int p = 0; p < 60; ++p) {
        if (p)
            text += QChar('\r');
        const int wordsInParagraph = p == 20 ? 2500 : int(rng.bounded(0, 120));
        for (int w = 0; w < wordsInParagraph; ++w) {
            if (w % 7 == 0)
                runs.append(runAt(int(text.size()), sizes[rng.bounded(3)],
                                  quint8(rng.bounded(2) ? styl::Bold : 0)));
            text += QString::number(p) + QChar('w') + QString::number(w) +
                    QString(int(rng.bounded(0, 6)), QChar('x')) + QChar(' ');
        }
    }
    field->setTextAndStyl(text, styl::encode(runs));

    const QString whole = dir.filePath("whole.pdf"), windows = dir.filePath("windows.pdf");
    printPages(*field->document(), *pdfJob(whole), platform::cups::kLayoutWindowChars);
    printPages(*field->document(), *pdfJob(windows), 157);

    const QStringList pages = pageTexts(whole);
    ASSERT_GT(pages.size(), 10);
    EXPECT_EQ(pageTexts(windows), pages);
    EXPECT_EQ(pages.join(' '), words(text.replace(QChar('\r'), QChar(' '))));
}

TEST_F(RealPrintService, TextPrintsAtItsPointSize)
{
    const QString pdf = dir.filePath("sizes.pdf");
    fill(*field, {{"Twelve", 12}, {"Thirtysix", 36}});
    PrintPages(*field, *pdfJob(pdf), kFixedPageWidth, kFixedPageHeight);
    const auto h = wordHeights(pdf);
    // The word boxes are about the font's size (ascent to descent); loosely.
    EXPECT_NEAR(h.value("Twelve"), 12 * 1.15, 12 * 0.3);
    EXPECT_NEAR(h.value("Thirtysix"), 36 * 1.15, 36 * 0.3);

    // Larger than a page holds: as large as one line in a block and one letter in the column.
    fill(*field, {{"W", 32000}});
    PrintPages(*field, *pdfJob(pdf), kFixedPageWidth, kFixedPageHeight);
    const double w = wordHeights(pdf).value("W");
    EXPECT_GT(w, 300);
    EXPECT_LE(w, kFixedPageHeight - 48);
}

namespace {

// The page rendered at 72 dots an inch: a pixel a point.
QImage renderedPage(const QString &pdf, const QString &dir)
{
    const QString prefix = QDir(dir).filePath("page");
    run("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix});
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

// Where the page's pixels are warm colours (red to yellow, as the emoji here are drawn) or
// dark, as columns of x.
struct Pixels {
    QList<int> warm, dark;
};
Pixels pixelColumns(const QImage &page)
{
    Pixels p;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.hsvSaturationF() > 0.4 && c.valueF() > 0.3 &&
                (c.hsvHue() <= 70 || c.hsvHue() >= 330))
                p.warm.append(x);
            else if (c.valueF() < 0.5)
                p.dark.append(x);
        }
    return p;
}

// The words' left and right edges in points, in the order printed.
QList<std::pair<QString, QPair<double, double>>> wordSpans(const QString &pdf)
{
    QList<std::pair<QString, QPair<double, double>>> spans;
    static const QRegularExpression word(
        "<word xMin=\"([^\"]+)\" yMin=\"[^\"]+\" xMax=\"([^\"]+)\" yMax=\"[^\"]+\">([^<]+)</word>");
    auto it = word.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        spans.append({m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()}});
    }
    return spans;
}

} // namespace

TEST_F(RealPrintService, ColourEmojiPrintInColourAndNoCharacterPrintsAsNothing)
{
    struct Case {
        const char *name;
        QString text; // the emoji or symbol stands between "Before" and "after", if they are there
        int size;
        QColor colour;
        bool inColour;
        QString logged;
    };
    const QList<Case> cases{
        {"one emoji alone", QString::fromUtf8("🚀"), 12, Qt::black, true, {}},
        {"an emoji in a styled run",
         QString::fromUtf8("Before ⭐ after"),
         36,
         QColor(0, 0, 200),
         true,
         {}},
        {"an emoji asked for as text",
         QString::fromUtf8("Before ⭐\uFE0E after"),
         36,
         Qt::black,
         false,
         {}},
        {"a character no font has", QString::fromUtf8("Before \U0010FFFD after"), 36, Qt::black,
         false, "Tapsel has no font for U+10FFFD; it prints as a box."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        styl::Run r = runAt(0, c.size);
        r.red = quint16(c.colour.red() * 257);
        r.green = quint16(c.colour.green() * 257);
        r.blue = quint16(c.colour.blue() * 257);
        field->setTextAndStyl(c.text, styl::encode({r}));
        platform_.log.lines.clear();
        PrintPages(*field, *pdfJob(pdf), kFixedPageWidth, kFixedPageHeight);

        // The letters stay text, in order.
        static const QRegularExpression letters("[A-Za-z]+");
        QStringList expected;
        for (auto it = letters.globalMatch(c.text); it.hasNext();)
            expected.append(it.next().captured());
        const auto spans = wordSpans(pdf);
        QStringList printed;
        for (const auto &[word, span] : spans)
            printed.append(QString(word).remove(QRegularExpression("[^A-Za-z]")));
        printed.removeAll(QString());
        EXPECT_EQ(printed, expected);

        // Between the words (or anywhere, alone) something is drawn: in colour for a colour
        // emoji, and only there; no colour otherwise.
        double left = 0, right = 1e9;
        if (expected.size() == 2 && spans.size() >= 2) {
            left = spans.first().second.second;
            right = spans.last().second.first;
        }
        const Pixels px = pixelColumns(renderedPage(pdf, dir.path()));
        const auto between = [&](const QList<int> &xs) {
            return std::count_if(xs.begin(), xs.end(),
                                 [&](int x) { return x > left && x < right; });
        };
        if (c.inColour) {
            EXPECT_GT(between(px.warm), c.size * c.size / 20);
            EXPECT_EQ(between(px.warm), px.warm.size()) << "colour away from the emoji";
        } else {
            EXPECT_EQ(px.warm.size(), 0);
            EXPECT_GT(between(px.dark), c.size / 2) << "nothing drawn for the character";
        }
        if (c.logged.isEmpty())
            EXPECT_EQ(platform_.log.lines, QStringList{});
        else
            EXPECT_EQ(platform_.log.lines, QStringList{c.logged});
    }
}

namespace {

// What two PDFs are compared by: each word and its box, the fonts, and the pixels of a few
// pages.
struct PrintedPdf {
    QString words, fonts;
    QList<QImage> pages;
};
PrintedPdf printed(const QString &pdf, const QString &dir, const QList<int> &pages)
{
    PrintedPdf p;
    // The words, without the head (which holds the time of printing).
    const QStringList lines = run("pdftotext", {"-bbox", pdf, "-"}).split(QChar('\n'));
    for (const QString &line : lines)
        if (line.contains(QLatin1String("<word ")) || line.contains(QLatin1String("<page ")))
            p.words += line + QChar('\n');
    p.fonts = run("pdffonts", {pdf});
    for (const int page : pages) {
        const QString prefix = QDir(dir).filePath(QStringLiteral("page%1").arg(page));
        run("pdftoppm", {"-r", "50", "-f", QString::number(page), "-l", QString::number(page),
                         "-png", "-singlefile", pdf, prefix});
        p.pages.append(QImage(prefix + ".png"));
    }
    return p;
}

} // namespace

TEST_F(RealPrintService, TheNextWindowLaidOutAheadPrintsAsLaidOutInTurn)
{
    // Paragraphs of mixed lengths, a long one among them, in styles of several fonts and sizes.
    QRandomGenerator rng(11);
    QString prose;
    QList<styl::Run> proseRuns;
    for (int p = 0; p < 80; ++p) {
        if (p)
            prose += QChar('\r');
        const int wordsInParagraph = p == 30 ? 1500 : int(rng.bounded(0, 60));
        for (int w = 0; w < wordsInParagraph; ++w) {
            if (w % 9 == 0) {
                styl::Run r = runAt(int(prose.size()), int(rng.bounded(8, 30)),
                                    quint8(rng.bounded(2) ? styl::Bold : 0));
                r.family = qint16(QList<int>{20, 21, 22}.at(rng.bounded(3)));
                r.red = quint16(rng.bounded(2) * 40000);
                proseRuns.append(r);
            }
            prose += QStringLiteral("w%1x%2 ").arg(p).arg(w);
        }
    }
    QString emoji, table, listed;
    for (int i = 0; i < 900; ++i) {
        emoji += QStringLiteral("line %1 ").arg(i) +
                 QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F600 + i % 60)}.data(), 1) +
                 (i % 5 == 4 ? QStringLiteral("\r") : QStringLiteral(" and "));
        table += QStringLiteral("cell %1\t%2\tthird %3\r").arg(i).arg(i * 37 % 1000).arg(i % 7);
        listed += QStringLiteral("Item %1 of the list, long enough to wrap onto a second line "
                                 "of the column at this size.\r")
                      .arg(i);
    }
    platform::BlockLayout lists;
    for (qint32 k = 0; k < 400; ++k)
        lists.paragraphs.append(
            {k, k % 3 ? 0.0 : 8.0, qreal(20 + k % 4 * 10), QString::number(k + 1) + QChar('.')});

    // A document of more than paragraphs: lists and tables of Qt's own, which windows copy
    // through fragments.
    QTextDocument rich;
    {
        QTextCursor at(&rich);
        for (int part = 0; part < 6; ++part) {
            for (int i = 0; i < 30; ++i)
                at.insertText(QStringLiteral("Prose %1.%2 before the list and the table. ")
                                  .arg(part)
                                  .arg(i)
                                  .repeated(1 + i % 4) +
                              QChar(QChar::ParagraphSeparator));
            QTextList *list = at.insertList(QTextListFormat::ListDecimal);
            for (int i = 0; i < 40; ++i) {
                at.insertText(QStringLiteral("List item %1.%2").arg(part).arg(i));
                if (i < 39)
                    at.insertBlock();
            }
            list->setFormat(list->format());
            at.insertBlock(QTextBlockFormat());
            QTextTable *cells = at.insertTable(25, 3);
            for (int r = 0; r < 25; ++r)
                for (int k = 0; k < 3; ++k)
                    cells->cellAt(r, k).firstCursorPosition().insertText(
                        QStringLiteral("cell %1/%2/%3").arg(part).arg(r).arg(k));
            at.movePosition(QTextCursor::End);
            at.insertBlock(QTextBlockFormat());
        }
    }

    struct Case {
        const char *name;
        QString text;
        QByteArray styl;
        platform::BlockLayout layout;
        const QTextDocument *document = nullptr; // instead of the field's
    };
    const QList<Case> cases{
        {"plain", prose, {}, {}},
        {"styled, a paragraph longer than a window", prose, styl::encode(proseRuns), {}},
        {"colour emoji", emoji, styl::encode({runAt(0, 14)}), {}},
        {"tabs and columns", table, {}, {}},
        {"lists and space above", listed, {}, lists},
        {"Qt's own lists and tables", {}, {}, {}, &rich},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field->setTextAndStyl(c.text, c.styl, c.layout);
        const QTextDocument &document = c.document ? *c.document : *field->document();
        const QString inTurn = dir.filePath("inturn.pdf"), ahead = dir.filePath("ahead.pdf");
        // Windows of a few pages, so that many are laid out ahead.
        constexpr int kWindow = 6000;
        using platform::cups::LayOutAhead;
        for (const LayOutAhead a : {LayOutAhead::Never, LayOutAhead::Always}) {
            auto job = pdfJob(a == LayOutAhead::Always ? ahead : inTurn);
            auto printer = platform::cups::makeStyledTextPrinter(document, *job,
                                                                 kFixedPageWidth - 48, kWindow, a);
            while (!printer->endOfText()) {
                printer->drawBlock(36, 36, kFixedPageHeight - 48);
                if (!printer->endOfText())
                    job->newPage();
            }
        }
        const int pages = pageCount(inTurn);
        ASSERT_GT(pages, 4);
        EXPECT_EQ(pageCount(ahead), pages);
        const QList<int> chosen{1, 2, pages / 2, pages};
        const PrintedPdf expected = printed(inTurn, dir.path(), chosen);
        const PrintedPdf got = printed(ahead, dir.path(), chosen);
        EXPECT_EQ(got.words, expected.words);
        EXPECT_EQ(got.fonts, expected.fonts);
        for (int i = 0; i < chosen.size(); ++i)
            EXPECT_TRUE(got.pages.at(i) == expected.pages.at(i)) << "page " << chosen.at(i);
    }

    // A print given up after two pages, the next window still being laid out, then cancelled.
    field->setTextAndStyl(prose, styl::encode(proseRuns));
    auto job = pdfJob(dir.filePath("given-up.pdf"));
    auto printer = platform::cups::makeStyledTextPrinter(
        *field->document(), *job, kFixedPageWidth - 48, 6000, platform::cups::LayOutAhead::Always);
    printer->drawBlock(36, 36, kFixedPageHeight - 48);
    job->newPage();
    printer->drawBlock(36, 36, kFixedPageHeight - 48);
    EXPECT_FALSE(printer->endOfText());
    printer.reset();
    job->abort();
}

// ---------------------------------------------------------------------------------------------
// Through CUPS

namespace {

QString cupsScript()
{
    const QString root = qEnvironmentVariable(
        "TAPSEL_ROOT", QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../..");
    return QDir(root).absoluteFilePath("scripts/e2e/cups.sh");
}

class RealPrintServiceOnCups : public RealPrintService {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
            qEnvironmentVariableIsEmpty("TAPSEL_PDF_OUT"))
            GTEST_SKIP() << "needs a private CUPS: eval \"$(scripts/e2e/cups.sh start DIR)\"";
        RealPrintService::SetUp();
        out = qEnvironmentVariable("TAPSEL_PDF_OUT");
        QFile::remove(out);
    }

    // Waits for the queue to finish; the PDF's path, or empty.
    QString printed()
    {
        const QString cupsDir = QFileInfo(qEnvironmentVariable("CUPS_SERVER")).absolutePath();
        int code = -1;
        return run("bash", {cupsScript(), "wait-pdf", cupsDir, "60"}, &code).trimmed();
    }

    QString out;
};

// Runs the test below in a process of its own (libcups keeps the first server it talks to)
// with CUPS_SERVER set to server; true when it passed.
bool noPrinterInChildWith(const QString &server)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", server);
    env.insert("TAPSEL_PRINT_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RealPrintService.NoPrinterOnAnyPath"});
    child.waitForFinished(120000);
    const QString output = QString::fromUtf8(child.readAll());
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains("[  PASSED  ] 1 test");
    if (!passed)
        ADD_FAILURE() << output.toStdString();
    return passed;
}

} // namespace

TEST_F(RealPrintServiceOnCups, PrintDirectPutsTheFieldOnPaperAtItsSizes)
{
    fill(*field, kThreeBlocks);
    PrintDirect(*field);
    ASSERT_EQ(printed(), out);
    EXPECT_EQ(pageCount(out), 3);
    EXPECT_EQ(pageTexts(out), kThreeBlocksPages);
    const auto h = wordHeights(out);
    EXPECT_NEAR(h.value("Small"), 12 * 1.15, 12 * 0.3);
    EXPECT_NEAR(h.value("Large"), 36 * 1.15, 36 * 0.3);
}

TEST_F(RealPrintServiceOnCups, ThePageSetUpIsThePagePrinted)
{
    // Qt's own dialogs would lose the paper twice: its Page Setup offers margins the printer
    // refuses, and its Print dialog puts the default paper back.
    User user(QPageSize(QPageSize::Legal).name());
    fill(*field, {{"On legal paper", 12}});
    auto setup = print->newPageSetup();
    PrintThroughDialogs(*field, *setup);
    EXPECT_EQ(user.seen.size(), 2) << user.seen.join(", ").toStdString();
    EXPECT_EQ(QSize(setup->pageWidth(), setup->pageHeight()), QSize(576, 936)); // 18 36 594 972
    ASSERT_EQ(printed(), out);
    EXPECT_EQ(paperSize(out), QSize(612, 1008));
    EXPECT_EQ(pageTexts(out), QStringList{"On legal paper"});
}

TEST_F(RealPrintServiceOnCups, PageSetupMeasuresTheAreaThePrinterDrawsOn)
{
    // The queue's PPD draws on Letter within 18 36 594 756, on A4 within 18 36 577 806.
    auto setup = print->newPageSetup();
    const QSize page(setup->pageWidth(), setup->pageHeight());
    EXPECT_TRUE(page == QSize(576, 720) || page == QSize(559, 770))
        << ::testing::PrintToString(page);
}

// Run by the test below, in a process of its own.
TEST_F(RealPrintService, NoPrinterOnAnyPath)
{
    if (qEnvironmentVariableIsEmpty("TAPSEL_PRINT_CHILD"))
        GTEST_SKIP()
            << "runs in the child processes of NoPrinterWhenCupsHasNoneIsDownOrNeverAnswers";
    // Never a PDF file instead: the job runs where a stray file would land.
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    auto setup = print->newPageSetup();
    EXPECT_FALSE(print->openPrinter());
    EXPECT_FALSE(print->pageSetupDialog(*setup)); // nothing to set up: no dialog either
    EXPECT_FALSE(print->printDialog(setup.get()));
    EXPECT_FALSE(print->printDialog(nullptr));
    field->setText("Nowhere to go");
    PrintDirect(*field);
    EXPECT_TRUE(QDir(cwd.path()).isEmpty());
    QDir::setCurrent(before);
}

TEST_F(RealPrintServiceOnCups, NoPrinterWhenCupsHasNoneIsDownOrNeverAnswers)
{
    {
        SCOPED_TRACE("a CUPS without destinations");
        QTemporaryDir empty(QDir::temp().filePath("tapsel-cups-XXXXXX"));
        int code = -1;
        run("bash", {cupsScript(), "start", empty.path(), "--no-queue"}, &code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(noPrinterInChildWith(empty.filePath("cups.sock")));
        run("bash", {cupsScript(), "stop", empty.path()});
    }
    {
        SCOPED_TRACE("no cupsd at the socket");
        EXPECT_TRUE(noPrinterInChildWith(dir.filePath("none/cups.sock")));
    }
    {
        SCOPED_TRACE("a server that takes the connection and never answers");
        QLocalServer mute;
        ASSERT_TRUE(mute.listen(dir.filePath("mute.sock")));
        EXPECT_TRUE(noPrinterInChildWith(dir.filePath("mute.sock")));
    }
}

// ---------------------------------------------------------------------------------------------
// A queue's instance (lpoptions -p queue/instance -o ...)

namespace {

// What the instance asks, in a line: "duplex=2 copies=3 landscape paper=A5 job=number-up:2".
QString describe(const platform::cups::InstanceOptions &o)
{
    QStringList parts;
    if (o.duplex)
        parts << QStringLiteral("duplex=%1").arg(int(*o.duplex));
    if (o.copies)
        parts << QStringLiteral("copies=%1").arg(o.copies);
    if (o.orientation)
        parts << (*o.orientation == QPageLayout::Landscape ? "landscape" : "portrait");
    if (o.paper) {
        const QSizeF mm = o.paper->size(QPageSize::Millimeter);
        parts << QStringLiteral("paper=%1x%2mm").arg(qRound(mm.width())).arg(qRound(mm.height()));
    }
    for (qsizetype i = 0; i + 1 < o.jobOptions.size(); i += 2)
        parts << QStringLiteral("job=%1:%2").arg(o.jobOptions[i], o.jobOptions[i + 1]);
    return parts.join(QChar(' '));
}

} // namespace

TEST(InstanceOptions, TheInstanceAsksWhatLpWouldSend)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> options;
        QString asked;
    };
    const QList<Case> cases = {
        {"none", {}, ""},
        {"other options go with the job",
         {{"number-up", "2"}, {"page-border", "single"}, {"ColorModel", "Gray"}},
         "job=number-up:2 job=page-border:single job=ColorModel:Gray"},
        {"both sides", {{"sides", "two-sided-long-edge"}}, "duplex=2"},
        {"both sides, short edge", {{"sides", "two-sided-short-edge"}}, "duplex=3"},
        {"one side", {{"sides", "one-sided"}}, "duplex=0"},
        {"unknown sides are passed over", {{"sides", "both"}}, ""},
        {"copies", {{"copies", "3"}}, "copies=3"},
        {"copies that are no number", {{"copies", "many"}}, ""},
        {"landscape", {{"landscape", ""}}, "landscape"},
        {"landscape false", {{"landscape", "false"}}, ""},
        {"turned by IPP", {{"orientation-requested", "4"}}, "landscape"},
        {"upright by IPP", {{"orientation-requested", "3"}}, "portrait"},
        {"paper by its PPD name", {{"media", "a5"}}, "paper=148x210mm"},
        {"paper by PageSize", {{"PageSize", "Legal"}}, "paper=216x356mm"},
        {"paper with a tray", {{"media", "A4,Upper"}}, "paper=210x297mm"},
        {"paper that describes itself", {{"media", "custom_100x150mm"}}, "paper=100x150mm"},
        {"paper in inches", {{"media", "na_index-4x6_4x6in"}}, "paper=102x152mm"},
        {"paper Qt cannot name stays the printer's", {{"media", "Envelope-Dream"}}, ""},
        {"absurd paper", {{"media", "custom_0x150mm"}}, ""},
        {"Collate is Qt's own", {{"Collate", "True"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(platform::cups::ReadInstanceOptions(c.options)), c.asked);
    }
}

// A running Tapsel prints the same emoji the same way every time: writing one job's colour font
// into its PDF must not change the widths the next job lays them out at.
TEST_F(RealPrintService, EveryPrintOfOneTextIsAlikeInARunningTapsel)
{
    // Layout threads are kept from one long print to the next; the PDF writer's embedding of
    // colour emoji alters that font for later layouts on the thread whose layout it draws.
    const auto emojiAt = [](int i) {
        return QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F600 + i % 60)}.data(), 1);
    };
    QString emoji, prose, emojiLater;
    for (int i = 0; i < 300; ++i)
        emoji += QStringLiteral("line %1 ").arg(i) + emojiAt(i) +
                 (i % 5 == 4 ? QStringLiteral("\r") : QStringLiteral(" and "));
    for (int i = 0; i < 900; ++i) {
        const QString line = QStringLiteral("Line %1 of a long print, in words of a few letters "
                                            "each, wrapped in the column.")
                                 .arg(i);
        prose += line + QChar('\r');
        emojiLater += line + (i > 600 && i % 7 == 0 ? emojiAt(i) : QString()) + QChar('\r');
    }
    struct Case {
        const char *name;
        QString text;
    };
    // In this order: threads kept, then taken by a print that spoils one, then kept again.
    const QList<Case> cases{
        {"long, no emoji", prose},
        {"long, emoji in later windows only", emojiLater},
        {"colour emoji", emoji},
        {"long, no emoji, again", prose},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field->setTextAndStyl(c.text, styl::encode({runAt(0, 14)}));
        QList<PrintedPdf> prints;
        for (int n = 0; n < 3; ++n) {
            const QString pdf = dir.filePath(QStringLiteral("print%1.pdf").arg(n));
            PrintPages(*field, *pdfJob(pdf), kFixedPageWidth, kFixedPageHeight);
            prints.append(printed(pdf, dir.path(), {1, pageCount(pdf)}));
        }
        for (int n : {1, 2}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(prints[n].words, prints[0].words);
            EXPECT_EQ(prints[n].pages, prints[0].pages);
        }
    }
}
