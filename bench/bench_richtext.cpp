// The rich-text-to-styles path on large rich text, one case per run so that the peak memory
// is the case's own:
//
//   build/bench/tapsel_bench_richtext families|spans [RUNS]
//
// "families": 40,000 spans, each in a font family of its own (none of them installed);
// "spans": 400,000 spans in a handful of colours, sizes and faces. Prints the median time of
// RUNS conversions (default 3) and the process's peak resident memory after them; then, side by
// side, Qt's own HTML import (QTextDocument::setHtml) of the same rich text, which the
// conversion must beat, since it also aligns and writes the record.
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
    qsizetype count = 0;
    const double ours = median([&] {
        const QByteArray record = richtext::stylesFor(in.plain, in.html);
        count = platform::styl::decode(record, in.plain.size()).size();
    });
    rusage usage{};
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
    std::printf("  Qt's HTML import alone:    %8.0f ms, %.2f x ours\n", qt, qt / ours);
    return 0;
}
