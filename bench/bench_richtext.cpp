// The rich-text-to-styles path on large rich text, one case per run so that the peak memory
// is the case's own:
//
//   build/bench/tapsel_bench_richtext families|spans|cost [RUNS] [SIZE...]
//
// "families": 40,000 spans, each in a font family of its own (none of them installed);
// "spans": 400,000 spans in a handful of colours, sizes and faces. Prints the median time of
// RUNS conversions (default 3) and the process's peak resident memory after them; then, side by
// side, Qt's own HTML import (QTextDocument::setHtml) of the same rich text, which the
// conversion must beat, since it also aligns and writes the record.
// "cost": crafted rich text at growing sizes, one row per kind, with the time per unit of
// input against the smallest size's: a cost that grows with the input alone keeps it near 1.
#include "platform/styl.h"
#include "richtext/runs.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The rich text handed to the conversion, and the plain text its runs must cover: stylesFor takes
// both, and decoding the record is bounded by the plain text's size.
struct Input {
    QString html;
    QString plain;
};

// Each of the 40,000 spans holds its word and the space after it, and the plain text gets the
// same: for i = 7 the span holds "w7 " and plain gets "w7 ". So the two texts match character for
// character.
Input families()
{
    Input in;
    in.html = QStringLiteral("<html><body><p>");
    for (int i = 0; i < 40000; ++i) {
        const QString word = QStringLiteral("w%1").arg(i);
        in.html += QStringLiteral("<span style=\"font-family: 'Family %1', serif\">%2 </span>")
                       .arg(i)
                       .arg(word);
        in.plain += word + QLatin1Char(' ');
    }
    in.html += QStringLiteral("</p></body></html>");
    return in;
}

// The four styles cycle by i % 4, and the words repeat every 100. Here the space sits outside each
// span. After every twentieth span (i = 19, 39, …) a new paragraph starts, and plain gets a '\r'
// in its place, which makes 20,000 paragraphs.
Input spans()
{
    static const char *styles[] = {
        "color:red",
        "font-weight:700",
        "font-style:italic",
        "font-size:16px",
    };
    Input in;
    in.html = QStringLiteral("<html><body><p>");
    for (int i = 0; i < 400000; ++i) {
        const QString word = QStringLiteral("w%1").arg(i % 100);
        in.html +=
            QStringLiteral("<span style=\"%1\">%2</span> ").arg(QLatin1String(styles[i % 4]), word);
        in.plain += word + QLatin1Char(' ');
        if (i % 20 == 19) {
            in.html += QStringLiteral("</p><p>");
            in.plain += QLatin1Char('\r');
        }
    }
    in.html += QStringLiteral("</p></body></html>");
    return in;
}

// Crafted rich text of n units, and its plain text.
struct CostCase {
    const char *name;
    std::function<Input(int n)> make;
};

// The cases are built once, as a static. Each make(n) returns rich text whose size grows with n,
// paired with the plain text it shows.
const QList<CostCase> &costCases()
{
    static const QList<CostCase> cases{
        {"one rule n times, a class named n times",
         [](int n) {
             // The style block and the class list both grow with n, but the text stays the single
             // word "word". The time measures rule and class handling alone.
             Input in;
             in.html = QStringLiteral("<style>") + QStringLiteral(".c{color:red}").repeated(n) +
                       QStringLiteral("</style><p class=\"") + QStringLiteral("c ").repeated(n) +
                       QStringLiteral("\">word</p>");
             in.plain = QStringLiteral("word");
             return in;
         }},
        {"n rules, n elements with their own style=",
         [](int n) {
             // Colours are i % 0xffffff as six hex digits, and sizes cycle 8 to 27 px. Each span
             // names its own rule and a second one, (i * 7) % n, elsewhere in the list. Its
             // weight, 100 to 900, comes from i % 9.
             Input in;
             in.html = QStringLiteral("<style>");
             for (int i = 0; i < n; ++i)
                 in.html += QStringLiteral(".c%1{color:#%2;font-size:%3px}")
                                .arg(i)
                                .arg(i % 0xffffff, 6, 16, QLatin1Char('0'))
                                .arg(8 + i % 20);
             in.html += QStringLiteral("</style><p>");
             for (int i = 0; i < n; ++i) {
                 in.html += QStringLiteral("<span class=\"c%1 c%2\" style=\"font-weight:%3\">w "
                                           "</span>")
                                .arg(i)
                                .arg((i * 7) % n)
                                .arg(100 + i % 9 * 100);
                 in.plain += QStringLiteral("w ");
             }
             return in;
         }},
        {"one rule of n declarations, n elements",
         [](int n) {
             Input in;
             in.html = QStringLiteral("<style>.c{");
             for (int i = 0; i < n; ++i)
                 in.html += QStringLiteral("color:#%1;").arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
             in.html += QStringLiteral("}</style><p>");
             for (int i = 0; i < n; ++i) {
                 in.html += QStringLiteral("<span class=c style=\"font-size:%1px\">w </span>")
                                .arg(8 + i % 40);
                 in.plain += QStringLiteral("w ");
             }
             return in;
         }},
        {"n nested elements",
         [](int n) {
             // No span is ever closed, so each one opens inside the one before it and the nesting
             // depth reaches n.
             Input in;
             for (int i = 0; i < n; ++i)
                 in.html += QStringLiteral("<span style=\"color:#%1\">w ")
                                .arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
             in.plain = QStringLiteral("w ").repeated(n);
             return in;
         }},
        {"n misnested groups",
         [](int n) {
             // The b closes while the i inside it is still open, so every group is misnested.
             Input in;
             in.html = QStringLiteral("<b>1<i>2</b>3</i> ").repeated(n);
             in.plain = QStringLiteral("123 ").repeated(n);
             return in;
         }},
    };
    return cases;
}

// Prints one row per case, with the median time at each size. It keeps the time per unit at the
// first and the last size, and prints their ratio. Example: 10 ms at 2500 and 80 ms at 20000 give
// 0.004 both times, so the ratio is 1.00; a cost growing with the square of n would give 8. With a
// single size, last stays 0 and the ratio printed is 0. The result is main's exit status.
int costTable(const QList<int> &sizes,
              const std::function<double(const std::function<void()> &)> &median)
{
    std::printf("%-44s", "time (ms) at n =");
    for (int n : sizes)
        std::printf("%9d", n);
    std::printf("   per unit at the largest n against the smallest\n");
    for (const CostCase &c : costCases()) {
        std::printf("%-44s", c.name);
        double first = 0, last = 0;
        for (int n : sizes) {
            const Input in = c.make(n);
            const double ms = median([&] { (void)richtext::stylesFor(in.plain, in.html); });
            std::printf("%9.1f", ms);
            // The larger sizes can take long, so each time is shown as soon as it is measured.
            std::fflush(stdout);
            (n == sizes[0] ? first : last) = ms / n;
        }
        // If the smallest size's median is 0, this prints 0 rather than dividing by it.
        std::printf("   %.2f\n", first > 0 ? last / first : 0);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Chooses offscreen only when QT_QPA_PLATFORM is unset or empty; otherwise the existing value
    // is written back as it was.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("spans");
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    // Takes the middle of the sorted times; with an even count it is the upper of the two middle
    // ones, e.g. index 2 of 4.
    auto median = [runs](const std::function<void()> &work) {
        QList<double> ms;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            work();
            ms.append(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return ms.at(ms.size() / 2);
    };
    if (which == "cost") {
        QList<int> sizes;
        // argv[2] holds RUNS, so the sizes start at argv[3]. The defaults double from 2500, so the
        // last is 8 times the first.
        for (int k = 3; k < argc; ++k)
            sizes.append(qMax(1, atoi(argv[k])));
        return costTable(sizes.isEmpty() ? QList<int>{2500, 5000, 10000, 20000} : sizes, median);
    }
    const Input in = which == "families" ? families() : spans();
    qsizetype count = 0;
    // Every run overwrites count; the last run's number of decoded runs is the one printed.
    const double ours = median([&] {
        const QByteArray record = richtext::stylesFor(in.plain, in.html);
        count = platform::styl::decode(record, in.plain.size()).size();
    });
    rusage usage{};
    // This is read before Qt's import runs, so the peak covers building the input and the
    // conversions only. On Linux ru_maxrss is in kilobytes, hence the / 1024 to get MB.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %lld characters of rich text, %lld of plain text, %lld runs\n",
                which.constData(), qlonglong(in.html.size()), qlonglong(in.plain.size()),
                qlonglong(count));
    std::printf("  styles for the plain text: %8.0f ms (median of %d), peak memory %ld MB\n", ours,
                runs, usage.ru_maxrss / 1024);
    const double qt = median([&] {
        QTextDocument doc;
        doc.setHtml(in.html);
    });
    // A ratio above 1 means Qt's import took longer than the conversion.
    std::printf("  Qt's HTML import alone:    %8.0f ms, %.2f x ours\n", qt, qt / ours);
    return 0;
}
