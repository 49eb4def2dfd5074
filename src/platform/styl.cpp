/*
 * Converts style runs between the big-endian "styl" byte record and a QTextDocument's character
 * formats. encode and decode handle the bytes: a 2-byte run count, then 20 bytes per run.
 * runFromFormat and formatFromRun translate one run, and fromDocument and applyToDocument walk a
 * whole document with them. Non-classic family numbers come from one process-wide table, so they
 * mean a name only within the process that assigned them.
 */
#include "platform/styl.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

namespace platform::styl {

namespace {

// Face bits Qt cannot draw ride along in the format so that they survive a round trip.
constexpr int kHiddenFaceProperty = QTextFormat::UserProperty + 17;

struct ClassicFamily {
    const char *name;
    qint16 number;
};
// Names that keep fixed numbers; familyNumber numbers every other name from 1024 on.
constexpr ClassicFamily kClassic[] = {
    {"System", 0}, {"application", 1}, {"New York", 2},   {"Geneva", 3},
    {"Monaco", 4}, {"Times", 20},      {"Helvetica", 21}, {"Courier", 22},
};

// Lookups ignore case: numbers is keyed by the lower-cased name, while names keeps the spelling
// first registered for each number.
struct FamilyTable {
    QHash<QString, qint16> numbers; // lower-cased name -> number
    QHash<qint16, QString> names;
    qint16 next = 1024;
    FamilyTable()
    {
        for (const auto &c : kClassic) {
            numbers.insert(QString::fromLatin1(c.name).toLower(), c.number);
            names.insert(c.number, QString::fromLatin1(c.name));
        }
    }
};

FamilyTable &table()
{
    static FamilyTable t;
    return t;
}

} // namespace

QByteArray encode(const QList<Run> &runs)
{
    // Runs beyond kMaxRuns are dropped so that the count fits the signed 16-bit header.
    const qsizetype n = qMin<qsizetype>(runs.size(), kMaxRuns);
    QByteArray out(2 + kRunSize * n, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToBigEndian<qint16>(qint16(n), p);
    for (qsizetype i = 0; i < n; ++i) {
        const Run &r = runs[i];
        uchar *q = p + 2 + kRunSize * i;
        qToBigEndian<qint32>(r.start, q);
        qToBigEndian<qint16>(r.lineHeight, q + 4);
        qToBigEndian<qint16>(r.ascent, q + 6);
        qToBigEndian<qint16>(r.family, q + 8);
        q[10] = r.face;
        q[11] = r.filler;
        qToBigEndian<qint16>(r.size, q + 12);
        qToBigEndian<quint16>(r.red, q + 14);
        qToBigEndian<quint16>(r.green, q + 16);
        qToBigEndian<quint16>(r.blue, q + 18);
    }
    return out;
}

QList<Run> decode(const QByteArray &record, qsizetype textLength)
{
    QList<Run> runs;
    if (record.size() < 2)
        return runs;
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const qint16 count = qFromBigEndian<qint16>(p);
    if (count <= 0)
        return runs;
    // Only runs held whole are read: a header claiming 5 runs in a 47-byte record gives (47 - 2) /
    // 20 = 2 runs.
    const qsizetype whole = (record.size() - 2) / kRunSize;
    const qsizetype n = qMin<qsizetype>(count, whole);
    runs.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar *q = p + 2 + kRunSize * i;
        Run r;
        r.start = qFromBigEndian<qint32>(q);
        r.lineHeight = qFromBigEndian<qint16>(q + 4);
        r.ascent = qFromBigEndian<qint16>(q + 6);
        r.family = qFromBigEndian<qint16>(q + 8);
        r.face = q[10];
        r.filler = q[11];
        r.size = qFromBigEndian<qint16>(q + 12);
        r.red = qFromBigEndian<quint16>(q + 14);
        r.green = qFromBigEndian<quint16>(q + 16);
        r.blue = qFromBigEndian<quint16>(q + 18);
        if (r.start < 0 || r.start > textLength)
            continue;
        // Only the run that goes backwards is skipped, not the runs after it; equal starts are
        // kept.
        if (!runs.isEmpty() && r.start < runs.back().start)
            continue;
        runs.append(r);
    }
    return runs;
}

qint16 familyNumber(const QString &family)
{
    FamilyTable &t = table();
    // Matching ignores case, so the number first given to a name serves every spelling of it.
    const QString key = family.toLower();
    auto it = t.numbers.constFind(key);
    if (it != t.numbers.constEnd())
        return *it;
    // New numbers go from 1024 up to 32766; after that every unknown name maps to 0, which
    // familyName reads back as System.
    if (t.next == kMaxRuns) // table full: fall back on System
        return 0;
    const qint16 number = t.next++;
    t.numbers.insert(key, number);
    t.names.insert(number, family);
    return number;
}

QString familyName(qint16 number)
{
    const FamilyTable &t = table();
    return t.names.value(number, QStringLiteral("System"));
}

QStringList familyFallbacks(const QString &family)
{
    const QString f = family.toLower();
    static const QStringList sans{QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
    static const QStringList serif{QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")};
    static const QStringList mono{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")};
    if (f == "system" || f == "application" || f == "geneva" || f == "helvetica" ||
        f == "lucida grande")
        return sans;
    if (f == "new york" || f == "times")
        return serif;
    if (f == "monaco" || f == "courier")
        return mono;
    // No look-alike is known here; callers then fall back on the name itself.
    return {};
}

Run runFromFormat(const QTextCharFormat &format, const QFont &base)
{
    Run r;
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? base.family() : families.first();
    r.family = familyNumber(family);
    const qreal size =
        format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : base.pointSizeF();
    // Sizes are whole points from 1 to 32767: a non-positive size becomes 12, and 10.6 points
    // becomes 11.
    r.size = qint16(qBound<qreal>(1, qRound(size > 0 ? size : 12), 32767));
    quint8 face = 0;
    const int weight =
        format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : base.weight();
    // Any weight from DemiBold (600) up counts as Bold; formatFromRun gives it back as Bold (700).
    if (weight >= QFont::DemiBold)
        face |= Bold;
    if (format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : base.italic())
        face |= Italic;
    if (format.fontUnderline())
        face |= Underline;
    // Only an explicit stretch sets Condensed or Extended; a stretch of exactly 100 sets neither.
    if (format.hasProperty(QTextFormat::FontStretch)) {
        const int stretch = format.fontStretch();
        if (stretch > 0 && stretch < 100)
            face |= Condensed;
        else if (stretch > 100)
            face |= Extended;
    }
    // Outline and Shadow come only from the hidden property that formatFromRun writes.
    face |= quint8(format.intProperty(kHiddenFaceProperty) & (Outline | Shadow));
    r.face = face;
    QColor c(Qt::black);
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        c = format.foreground().color();
    // Scaling by 257 maps 8-bit channels onto the 16-bit range: 255 becomes 65535 and 128 becomes
    // 32896.
    r.red = quint16(c.red() * 257);
    r.green = quint16(c.green() * 257);
    r.blue = quint16(c.blue() * 257);
    // Metrics come from the first installed look-alike, or the family itself, at the rounded size
    // the run records.
    QFont f(familyFallbacks(family).value(0, family));
    f.setPointSize(r.size);
    const QFontMetricsF m(f);
    r.lineHeight = qint16(qMin<qreal>(32767, qRound(m.height())));
    r.ascent = qint16(qMin<qreal>(32767, qRound(m.ascent())));
    return r;
}

QTextCharFormat formatFromRun(const Run &run)
{
    QTextCharFormat f;
    const QString name = familyName(run.family);
    f.setFontFamilies(QStringList{name} + familyFallbacks(name));
    f.setFontPointSize(run.size > 0 ? run.size : 12);
    f.setFontWeight(run.face & Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.face & Italic);
    f.setFontUnderline(run.face & Underline);
    if (run.face & Condensed)
        f.setFontStretch(QFont::Condensed);
    else if (run.face & Extended)
        f.setFontStretch(QFont::Expanded);
    if (run.face & (Outline | Shadow))
        f.setProperty(kHiddenFaceProperty, int(run.face & (Outline | Shadow)));
    // Shifting right by 8 undoes the 257 scaling: 32896 >> 8 is 128.
    f.setForeground(QColor(run.red >> 8, run.green >> 8, run.blue >> 8));
    return f;
}

QByteArray fromDocument(const QTextDocument &document)
{
    const QFont base = document.defaultFont();
    QList<Run> runs;
    // A run is added only when its format differs from the previous run's; starts are made equal
    // before comparing.
    auto add = [&](qint32 start, const QTextCharFormat &format) {
        Run r = runFromFormat(format, base);
        r.start = start;
        if (!runs.isEmpty()) {
            Run prev = runs.back();
            prev.start = start;
            if (prev == r)
                return;
        }
        // Past kMaxRuns later formats are lost, and the last kept run then reaches the end of the
        // text when applied.
        if (runs.size() < kMaxRuns)
            runs.append(r);
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // An empty paragraph has no fragments; its block's character format gives the first run
        // only when nothing came before it.
        if (block.length() <= 1 && runs.isEmpty())
            add(block.position(), block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                add(fragment.position(), fragment.charFormat());
        }
    }
    // A document with no fragments still gets one default run at 0.
    if (runs.isEmpty())
        add(0, QTextCharFormat());
    return encode(runs);
}

void applyToDocument(QTextDocument &document, const QByteArray &record, qsizetype from)
{
    // characterCount includes the closing paragraph separator, which runs never cover.
    const qsizetype length = document.characterCount() - 1;
    const QList<Run> runs = decode(record, length);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Runs are cut at from: with runs at 0 and 10, from 4 and length 20, the first styles 4 to
        // 10 and the second 10 to 20.
        const qsizetype start = qMax<qsizetype>(runs[i].start, from);
        const qsizetype end = i + 1 < runs.size() ? runs[i + 1].start : length;
        if (end <= start)
            continue;
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        cursor.setCharFormat(formatFromRun(runs[i]));
    }
    cursor.endEditBlock();
}

} // namespace platform::styl
