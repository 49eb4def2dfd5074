// The rich-text-to-styles path on large rich text, one case per run so that the peak memory
// is the case's own:
//
//   build/bench/tapsel_bench_richtext families|spans [RUNS]
//
// "families": 40,000 spans, each in a font family of its own (none of them installed);
// "spans": 400,000 spans in a handful of colours, sizes and faces. Prints the median time of
// RUNS conversions (default 3) and the process's peak resident memory.
#include "platform/richtextstyles.h"
#include "platform/styl.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

struct Input {
    QString html;
    QString plain;
};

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("spans");
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    const Input in = which == "families" ? families() : spans();
    QList<double> ms;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray record = platform::richtext::stylesFor(in.plain, in.html);
        ms.append(t.nsecsElapsed() / 1e6);
        count = platform::styl::decode(record, in.plain.size()).size();
    }
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %lld bytes of rich text, %lld characters, %lld runs: %.0f ms (median of %d), "
                "peak memory %ld MB\n",
                which.constData(), qlonglong(in.html.size()), qlonglong(in.plain.size()),
                qlonglong(count), ms.at(ms.size() / 2), runs, usage.ru_maxrss / 1024);
    return 0;
}
