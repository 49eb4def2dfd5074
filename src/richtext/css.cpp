/*
 * Reads the CSS values that pages put in style attributes and style sheets: font sizes in points,
 * weights, colours and declaration lists. Values go through withoutImportant first, and
 * splitOutside cuts lists without breaking quoted strings or function arguments. declarations and
 * addDeclaration keep one checked value per property, and the latest one wins. cssColor turns each
 * colour form into a QColor, and printedColor then adjusts such a colour for printing on white
 * paper.
 */
#include "richtext/css.h"

#include <QHash>

#include <cmath>

namespace richtext {

namespace {

// A number with its unit: "12.5px" -> 12.5, "px".
bool numberAndUnit(QStringView v, double *number, QStringView *unit)
{
    qsizetype i = 0;
    while (i < v.size() && (v[i].isDigit() || v[i] == u'.' || v[i] == u'-' || v[i] == u'+'))
        ++i;
    // A value with no leading number, such as "auto" or "em", fails at once.
    if (i == 0)
        return false;
    bool ok = false;
    *number = v.first(i).toDouble(&ok);
    *unit = v.sliced(i).trimmed();
    // NaN and infinite results are refused, so callers only ever receive finite numbers.
    return ok && std::isfinite(*number);
}

// Reads one colour channel as a fraction from 0 to 1. A percentage is divided by 100 and a bare
// number by scale: "128" with scale 255 gives about 0.502, "150%" is clamped to 1, and anything
// unreadable gives 0.
double channel(QStringView v, double scale)
{
    v = v.trimmed();
    bool ok = false;
    if (v.endsWith(u'%')) {
        const double n = v.chopped(1).toDouble(&ok);
        return ok ? qBound(0.0, n / 100, 1.0) : 0;
    }
    const double n = v.toDouble(&ok);
    return ok ? qBound(0.0, n / scale, 1.0) : 0;
}

double hueDegrees(QStringView v)
{
    v = v.trimmed();
    struct Unit {
        const char16_t *name;
        double degrees;
    };
    // "grad" is tried before "rad" because it also ends in "rad". When no unit matches, the factor
    // stays 1, so a bare number counts as degrees.
    static const Unit units[] = {{u"deg", 1}, {u"grad", 0.9}, {u"rad", 180 / M_PI}, {u"turn", 360}};
    double factor = 1;
    for (const Unit &u : units) {
        const QStringView name(u.name);
        if (v.endsWith(name, Qt::CaseInsensitive)) {
            v.chop(name.size());
            factor = u.degrees;
            break;
        }
    }
    bool ok = false;
    const double n = v.toDouble(&ok) * factor;
    if (!ok || !std::isfinite(n))
        return 0;
    // Wraps the hue into 0 to 360. For -30, fmod gives -30, and adding 360 gives 330. For 400,
    // fmod gives 40, adding 360 gives 400, and the second fmod brings it back to 40.
    return std::fmod(std::fmod(n, 360) + 360, 360);
}

// "from a, b, c / alpha" or "from a b c / alpha": the arguments of rgb() and hsl().
QList<QStringView> colourArguments(QStringView inner)
{
    QList<QStringView> args;
    qsizetype start = 0;
    // Commas, slashes and white space all separate arguments, and empty pieces are dropped. So
    // "10, 20 30 / 0.5" gives four arguments: 10, 20, 30 and 0.5.
    for (qsizetype i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == u',' || inner[i] == u'/' || inner[i].isSpace()) {
            if (i > start)
                args.append(inner.sliced(start, i - start));
            start = i + 1;
        }
    }
    return args;
}

} // namespace

QStringView withoutImportant(QStringView v)
{
    v = v.trimmed();
    // The last '!' counts only when "important" follows it, in any case. "red ! IMPORTANT" gives
    // "red", while "a!b" is returned unchanged.
    const qsizetype bang = v.lastIndexOf(u'!');
    if (bang >= 0 && v.sliced(bang + 1).trimmed().compare(u"important", Qt::CaseInsensitive) == 0)
        v = v.first(bang).trimmed();
    return v;
}

// Splits at sep, but not inside quotes or parentheses.
QList<QStringView> splitOutside(QStringView v, char16_t sep)
{
    QList<QStringView> out;
    qsizetype start = 0;
    // depth counts open parentheses and never drops below zero. While quote holds a quote
    // character, everything up to its match is passed over, so the ';' in "url('a;b')" does not
    // split.
    int depth = 0;
    char16_t quote = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = qMax(0, depth - 1);
        } else if (c == sep && depth == 0) {
            out.append(v.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is always appended. An empty value therefore yields one empty piece, and a
    // trailing separator yields an empty last piece.
    out.append(v.sliced(start));
    return out;
}

std::optional<float> fontSize(QStringView value, float parent)
{
    // Values are compared in lower case, so "X-Large" and "12PX" are read. The keywords are pixel
    // sizes turned into points at 0.75 a pixel: medium, 16 px, is 12 pt.
    const QString v = withoutImportant(value).toString().toLower();
    static const QHash<QString, float> keywords{{"xx-small", 9},  {"x-small", 10},  {"small", 13},
                                                {"medium", 16},   {"large", 18},    {"x-large", 24},
                                                {"xx-large", 32}, {"xxx-large", 48}};
    if (auto it = keywords.constFind(v); it != keywords.constEnd())
        return *it * 0.75f;
    if (v == u"larger")
        return parent * 1.2f;
    if (v == u"smaller")
        return parent / 1.2f;
    if (v == u"inherit")
        return parent;
    double n = 0;
    QStringView unit;
    // A bare number has an empty unit and falls through to the final branch, so "12" is refused.
    // So is any negative size.
    if (!numberAndUnit(v, &n, &unit) || n < 0)
        return std::nullopt;
    double pt = 0;
    if (unit == u"px")
        pt = n * 0.75;
    else if (unit == u"pt")
        pt = n;
    else if (unit == u"pc")
        pt = n * 12;
    else if (unit == u"in")
        pt = n * 72;
    else if (unit == u"cm")
        pt = n * 72 / 2.54;
    else if (unit == u"mm")
        pt = n * 72 / 25.4;
    else if (unit == u"q")
        pt = n * 72 / 101.6;
    else if (unit == u"em")
        pt = n * parent;
    else if (unit == u"rem")
        pt = n * kMediumPoints;
    else if (unit == u"%")
        pt = n * parent / 100;
    else if (unit == u"ex" || unit == u"ch")
        pt = n * parent / 2;
    else
        return std::nullopt;
    // The result is capped at a million points before it is narrowed to float.
    return float(qMin<double>(pt, 1e6));
}

std::optional<int> fontWeight(QStringView value, int parent)
{
    const QStringView v = withoutImportant(value);
    if (v.compare(u"normal", Qt::CaseInsensitive) == 0)
        return 400;
    if (v.compare(u"bold", Qt::CaseInsensitive) == 0)
        return 700;
    // Relative weights step by the band the parent's weight falls in. Bolder on 400 gives 700 and
    // on 600 gives 900; lighter on 700 gives 400 and on 300 gives 100.
    if (v.compare(u"bolder", Qt::CaseInsensitive) == 0)
        return parent < 350 ? 400 : parent < 550 ? 700 : 900;
    if (v.compare(u"lighter", Qt::CaseInsensitive) == 0)
        return parent < 550 ? 100 : parent < 750 ? 400 : 700;
    if (v.compare(u"inherit", Qt::CaseInsensitive) == 0)
        return parent;
    bool ok = false;
    // A numeric weight must lie between 1 and 1000 and is truncated, so "550.7" gives 550.
    const double n = v.toDouble(&ok);
    if (ok && n >= 1 && n <= 1000)
        return int(n);
    return std::nullopt;
}

int digitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    // OR-ing with 0x20 folds ASCII capitals to small letters, so 'F' and 'f' both give 15. Letters
    // count only when hex is set; for decimal they give -1.
    const char16_t l = u | 0x20;
    return hex && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

QList<Declaration> declarations(QStringView css)
{
    QList<Declaration> out;
    for (QStringView d : splitOutside(css, u';')) {
        const qsizetype colon = d.indexOf(u':');
        // A piece with no colon, or one that starts with a colon, is not a declaration and is
        // skipped.
        if (colon <= 0)
            continue;
        const QString property = d.first(colon).trimmed().toString().toLower();
        // The value is stored with any "!important" still on it; each reader strips it again.
        if (!property.isEmpty())
            addDeclaration(out, {property, d.sliced(colon + 1).trimmed().toString()});
    }
    return out;
}

void addDeclaration(QList<Declaration> &to, Declaration d)
{
    const QString &p = d.property;
    const QStringView v = withoutImportant(d.value);
    // A property counts as understood only with a value its reader can use. An invalid colour or
    // size is therefore never stored and cannot replace an earlier valid one.
    bool understood = false;
    if (p == u"color")
        understood = v.compare(u"inherit", Qt::CaseInsensitive) == 0 ||
                     v.compare(u"currentcolor", Qt::CaseInsensitive) == 0 || cssColor(v).isValid();
    else if (p == u"font-size")
        understood = fontSize(v, kMediumPoints).has_value();
    else if (p == u"font-weight")
        understood = fontWeight(v, 400).has_value();
    else if (p == u"font-style")
        understood = v.startsWith(u"italic", Qt::CaseInsensitive) ||
                     v.startsWith(u"oblique", Qt::CaseInsensitive) ||
                     v.compare(u"normal", Qt::CaseInsensitive) == 0;
    else if (p == u"text-decoration" || p == u"text-decoration-line")
        understood = v.contains(u"underline", Qt::CaseInsensitive) ||
                     v.contains(u"none", Qt::CaseInsensitive) ||
                     v.contains(u"line-through", Qt::CaseInsensitive) ||
                     v.contains(u"overline", Qt::CaseInsensitive);
    else if (p == u"font-family" || p == u"font" || p == u"display" || p == u"visibility" ||
             p == u"margin" || p == u"margin-top" || p == u"margin-bottom" || p == u"list-style" ||
             p == u"list-style-type")
        understood = !v.isEmpty() && v.size() <= 256;
    else if (p == u"vertical-align")
        understood = v.compare(u"super", Qt::CaseInsensitive) == 0 ||
                     v.compare(u"sub", Qt::CaseInsensitive) == 0;
    if (!understood)
        return;
    // The earlier entry is removed before the new one is appended, which keeps one entry per
    // property with the latest value. "color:red;color:blue" leaves only blue.
    to.removeIf([&p](const Declaration &e) { return e.property == p; });
    to.append(std::move(d));
}

QColor cssColor(QStringView value)
{
    QStringView v = withoutImportant(value);
    // Empty and over-long values are refused before any parsing.
    if (v.isEmpty() || v.size() > 256)
        return {};
    const qsizetype paren = v.indexOf(u'(');
    // A function form needs a name before '(' and must end with ')'. Fewer than three arguments
    // makes it invalid. A fourth argument is alpha, on a 0 to 1 scale.
    if (paren > 0 && v.endsWith(u')')) {
        const QString fn = v.first(paren).trimmed().toString().toLower();
        const QList<QStringView> a = colourArguments(v.sliced(paren + 1).chopped(1));
        if (a.size() < 3)
            return {};
        const double alpha = a.size() >= 4 ? channel(a[3], 1) : 1;
        if (fn == u"rgb" || fn == u"rgba")
            return QColor::fromRgbF(float(channel(a[0], 255)), float(channel(a[1], 255)),
                                    float(channel(a[2], 255)), float(alpha));
        // hsl takes saturation and lightness as percentages or as bare numbers out of 100, so
        // "50%" and "50" both give 0.5. The hue goes from degrees to a fraction from 0 to 1.
        if (fn == u"hsl" || fn == u"hsla") {
            const double h = hueDegrees(a[0]);
            const double s = channel(a[1], 100), l = channel(a[2], 100);
            return QColor::fromHslF(float(h / 360), float(s), float(l), float(alpha));
        }
        return {};
    }
    // transparent gives an invalid colour, the same result as no colour at all.
    if (v.compare(u"transparent", Qt::CaseInsensitive) == 0)
        return {};
    if (v.startsWith(u'#')) {
        const QStringView hex = v.sliced(1);
        // Every character after '#' must be a hex digit. Three or four digits repeat each nibble
        // (f times 17 is 255), six or eight are read in pairs, and alpha is 255 when none is
        // given.
        for (QChar c : hex)
            if (digitValue(c, true) < 0)
                return {};
        auto nibble = [&](qsizetype k) { return digitValue(hex[k], true); };
        if (hex.size() == 3 || hex.size() == 4)
            return QColor(nibble(0) * 17, nibble(1) * 17, nibble(2) * 17,
                          hex.size() == 4 ? nibble(3) * 17 : 255);
        if (hex.size() == 6 || hex.size() == 8)
            return QColor(nibble(0) * 16 + nibble(1), nibble(2) * 16 + nibble(3),
                          nibble(4) * 16 + nibble(5),
                          hex.size() == 8 ? nibble(6) * 16 + nibble(7) : 255);
        return {};
    }
    // Anything else must consist of ASCII letters only, that is, a colour name, before
    // QColor::fromString sees it.
    for (QChar c : v)
        if (!c.isLetter() || c.unicode() > 127)
            return {};
    return QColor::fromString(v);
}

QColor printedColor(QRgb color)
{
    // On white paper, a colour that lets the page show through is that much lighter.
    const double a = qAlpha(color) / 255.0;
    // Composites the colour over white. With alpha 128 (a is about 0.502), a channel of 0 becomes
    // about 127.
    auto over = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    QColor c(over(qRed(color)), over(qGreen(color)), over(qBlue(color)));
    // Luminance uses the usual weights for red, green and blue. Colours below 0.75 print as they
    // are.
    const double luminance = (0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue()) / 255;
    if (luminance < 0.75)
        return c;
    // Browsers printing without backgrounds do likewise: white goes to black, while a
    // strong colour keeps its hue and only loses what made it pale.
    float h, s, val;
    c.getHsvF(&h, &s, &val);
    // The value is cut down to the saturation. White has saturation 0 and becomes black. The
    // colour (255, 255, 128) has saturation about 0.5 and becomes a yellow of value about 0.5.
    if (val > s)
        val = s;
    // QColor reports hue -1 for a grey, which is why the hue is clamped to 0 here.
    return QColor::fromHsvF(h < 0 ? 0 : h, s, val);
}

} // namespace richtext
