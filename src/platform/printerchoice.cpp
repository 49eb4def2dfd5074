/*
 * Picks the CUPS queue for a print, checks whether text can name a queue, and turns the dialogs'
 * last choices into one line of text and back. ChooseDestination looks up every name through
 * listed, which compares without case and returns the spelling from the list, so any queue it
 * returns is a listed one. EncodeDialogChoices writes only the parts that are set.
 * DecodeDialogChoices checks each field's range and sets a part only when all its fields pass, so
 * a damaged line leaves that part at its defaults instead of half set.
 */
#include "platform/printerchoice.h"

#include <QHash>
#include <QUrl>

#include <optional>

namespace platform {

namespace {

// The queue as CUPS lists it: the name itself, or the queue without its instance.
// The queue as CUPS lists it, which ignores case in destination names.
QString listed(const QStringList &queues, const QString &name)
{
    // An empty name, as an unset default gives, finds nothing instead of matching an empty entry.
    if (name.isEmpty())
        return {};
    // The whole name is tried first, then the part before its first slash: "office/duplex" with
    // only "office" listed returns "office". A name without a slash is simply tried twice.
    for (const QString &wanted : {name, name.section(QChar('/'), 0, 0)})
        for (const QString &queue : queues)
            if (queue.compare(wanted, Qt::CaseInsensitive) == 0)
                return queue;
    return {};
}

} // namespace

Destination ChooseDestination(const PrinterWorld &world)
{
    Destination d;
    // Remembers which variable supplied the name, so the refusal can say which one to correct.
    const char *variable = "LPDEST";
    QString named = world.lpdest;
    if (named.isEmpty()) {
        variable = "PRINTER";
        // PRINTER set to "lp" counts as unset, so the program's choice and the defaults below
        // still apply.
        named = world.printer == QLatin1String("lp") ? QString() : world.printer;
    }
    // Once either variable names something, the search ends here, found or not: LPDEST=nosuch with
    // queues "a" and "b" gives an empty queue and a refusal naming LPDEST, never a fallback to
    // another queue.
    if (!named.isEmpty()) {
        d.queue = listed(world.queues, named);
        if (d.queue.isEmpty()) {
            d.refusal =
                QStringLiteral("The printer \"%1\" named by %2 does not exist: nothing printed.")
                    .arg(named, QLatin1String(variable));
            d.why = QStringLiteral("The printer \"%1\" named by %2 does not exist.")
                        .arg(named, QLatin1String(variable));
        }
        return d;
    }
    if (!world.chosen.isEmpty()) {
        d.queue = listed(world.queues, world.chosen);
        // A choice that is no longer listed does not stop the print; the flag lets the caller tell
        // the user while the defaults below pick a queue.
        d.chosenGone = d.queue.isEmpty();
        if (!d.chosenGone)
            return d;
    }
    d.queue = listed(world.queues, world.lpoptionsDefault);
    if (d.queue.isEmpty())
        d.queue = listed(world.queues, world.systemDefault);
    if (d.queue.isEmpty())
        d.queue = world.queues.value(0);
    return d;
}

bool IsQueueName(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The limits count UTF-8 bytes, not characters. At most one slash, and not at either end:
    // "a/b" passes, while "/a", "a/" and "a/b/c" fail.
    if (bytes.isEmpty() || bytes.size() >= 128 || bytes.count('/') > 1 || bytes.startsWith('/') ||
        bytes.endsWith('/'))
        return false;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 128 up, which are the UTF-8 of non-ASCII characters, pass; space and every
        // control byte fail.
        if (u <= ' ' || u == 127 || c == '\\' || c == '\'' || c == '"' || c == '#' || c == '?')
            return false;
    }
    return true;
}

namespace {

// Ten significant digits with no padding, so 612 is written "612" and 595.276 stays "595.276".
QString number(qreal value) { return QString::number(value, 'g', 10); }

std::optional<int> intIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // A missing field arrives as an empty string, which does not parse, so it fails like a value
    // out of range.
    return ok && v >= low && v <= high ? std::optional<int>(v) : std::nullopt;
}

// Points from 0 to a little over a metre.
std::optional<QList<qreal>> pointsIn(const QString &text, qsizetype count, qreal low)
{
    const QStringList parts = text.split(QChar(','));
    // The count must be exact: paper needs two numbers, margins four, so "612" or "1,2,3" fails.
    if (parts.size() != count)
        return std::nullopt;
    QList<qreal> values;
    for (const QString &part : parts) {
        bool ok = false;
        const qreal v = part.toDouble(&ok);
        // NaN fails both comparisons, so the negated test rejects it along with values out of
        // range.
        if (!ok || !(v >= low && v <= 3000))
            return std::nullopt;
        values.append(v);
    }
    return values;
}

} // namespace

QString EncodeDialogChoices(const DialogChoices &c)
{
    QStringList fields;
    // Each value is percent-encoded, so a ';', '=' or ',' inside it cannot break the line's
    // structure: a printer named "a;b" is written "printer=a%3Bb", and paper 612 by 792 becomes
    // "paper=612%2C792".
    const auto add = [&](const char *key, const QString &value) {
        fields.append(QLatin1String(key) + QChar('=') +
                      QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("printer", c.printer);
    // A part is written only when it is set. Decoding then finds its fields missing and leaves
    // that part unchosen, which round-trips the unset state.
    if (c.hasPrint()) {
        add("copies", QString::number(c.copies));
        add("duplex", QString::number(c.duplex));
        add("pagesPerSheet", QString::number(c.pagesPerSheet));
        add("colorMode", QString::number(c.colorMode));
    }
    if (c.hasPage()) {
        add("paper", number(c.paper.width()) + QChar(',') + number(c.paper.height()));
        add("orientation", QString::number(c.orientation));
        const QMarginsF &m = c.margins;
        add("margins",
            QStringList{number(m.left()), number(m.top()), number(m.right()), number(m.bottom())}
                .join(QChar(',')));
    }
    return fields.join(QChar(';'));
}

DialogChoices DecodeDialogChoices(const QString &line)
{
    QHash<QString, QString> fields;
    // Empty fields and fields without a key before '=' are dropped. When a key repeats, the later
    // value replaces the earlier one.
    for (const QString &field : line.split(QChar(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = field.indexOf(QChar('='));
        if (eq > 0)
            fields.insert(field.left(eq), QUrl::fromPercentEncoding(field.mid(eq + 1).toLatin1()));
    }
    DialogChoices c;
    c.printer = fields.value(QStringLiteral("printer"));
    // A printer that could not name a queue discards the whole line, not just the printer, and all
    // choices come back unset.
    if (!c.printer.isEmpty() && !IsQueueName(c.printer))
        return {};
    const auto copies = intIn(fields.value(QStringLiteral("copies")), 1, 999);
    const auto duplex = intIn(fields.value(QStringLiteral("duplex")), 0, 3);
    const auto perSheet = intIn(fields.value(QStringLiteral("pagesPerSheet")), 1, 16);
    const auto colour = intIn(fields.value(QStringLiteral("colorMode")), 0, 1);
    // The Print dialog's four fields are taken together or not at all. With "copies=2" and
    // "duplex=7", copies stays 0 and hasPrint() stays false.
    if (copies && duplex && perSheet && colour) {
        c.copies = *copies;
        c.duplex = *duplex;
        c.pagesPerSheet = *perSheet;
        c.colorMode = *colour;
    }
    // Paper must be at least one point each way, so a zero size is refused; margins may be zero.
    const auto paper = pointsIn(fields.value(QStringLiteral("paper")), 2, 1);
    const auto orientation = intIn(fields.value(QStringLiteral("orientation")), 0, 1);
    const auto margins = pointsIn(fields.value(QStringLiteral("margins")), 4, 0);
    // The page's three fields are also all or nothing, so a bad orientation leaves the paper unset
    // and hasPage() false.
    if (paper && orientation && margins) {
        c.paper = QSizeF((*paper)[0], (*paper)[1]);
        c.orientation = *orientation;
        c.margins = QMarginsF((*margins)[0], (*margins)[1], (*margins)[2], (*margins)[3]);
    }
    return c;
}

} // namespace platform
