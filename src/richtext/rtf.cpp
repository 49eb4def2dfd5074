#include "richtext/rtf.h"

#include <QStringList>

namespace richtext {

QString rtfDefaultFamily(QByteArrayView rtf)
{
    rtf = rtf.first(qMin<qsizetype>(rtf.size(), 64 * 1024)); // the font table is at the head
    const qsizetype deff = rtf.indexOf("\\deff");
    if (deff < 0)
        return {};
    qsizetype k = deff + 5;
    const qsizetype digits = k;
    while (k < rtf.size() && k - digits < 6 && rtf[k] >= '0' && rtf[k] <= '9')
        ++k;
    if (k == digits || (k < rtf.size() && rtf[k] >= '0' && rtf[k] <= '9'))
        return {};
    const QByteArray entry = "{\\f" + rtf.sliced(digits, k - digits).toByteArray();
    const qsizetype table = rtf.indexOf("{\\fonttbl");
    if (table < 0)
        return {};
    qsizetype at = table;
    for (;;) {
        at = rtf.indexOf(entry, at + 1);
        if (at < 0)
            return {};
        const qsizetype after = at + entry.size();
        if (after < rtf.size() && !(rtf[after] >= '0' && rtf[after] <= '9'))
            break;
    }
    // The entry: control words (its kind among them), groups such as {\*\falt ...}, the name
    // and a semicolon.
    QString name, generic;
    qsizetype i = at + entry.size();
    while (i < rtf.size() && rtf[i] != ';' && rtf[i] != '}') {
        const char c = rtf[i];
        if (c == '{') {
            int depth = 0;
            for (; i < rtf.size(); ++i) {
                if (rtf[i] == '{')
                    ++depth;
                else if (rtf[i] == '}' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'') {
            bool ok = false;
            const int code = rtf.sliced(i + 2, qMin<qsizetype>(2, rtf.size() - i - 2))
                                 .toByteArray()
                                 .toInt(&ok, 16);
            if (ok && name.size() < 256)
                name.append(QChar(char16_t(code)));
            i += 4;
        } else if (c == '\\') {
            const qsizetype word = ++i;
            while (i < rtf.size() && ((rtf[i] >= 'a' && rtf[i] <= 'z') || rtf[i] == '-' ||
                                      (rtf[i] >= '0' && rtf[i] <= '9')))
                ++i;
            if (i == word) { // a control symbol: \~, \*, ...
                i += i < rtf.size() ? 1 : 0;
                continue;
            }
            const QByteArrayView w = rtf.sliced(word, i - word);
            if (w == "froman")
                generic = QStringLiteral("serif");
            else if (w == "fswiss")
                generic = QStringLiteral("sans-serif");
            else if (w == "fmodern")
                generic = QStringLiteral("monospace");
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
        } else {
            if (c != '"' && c != '\r' && c != '\n' && name.size() < 256)
                name.append(QChar::fromLatin1(c));
            ++i;
        }
    }
    name = name.trimmed();
    QStringList families;
    if (!name.isEmpty())
        families.append(u'"' + name + u'"');
    if (!generic.isEmpty())
        families.append(generic);
    return families.join(QLatin1String(", "));
}

} // namespace richtext
