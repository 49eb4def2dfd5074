/*
 * Turns clipboard HTML into style runs for the plain text copied alongside it. parseHtml walks the
 * HTML with a tolerant parser that keeps a stack of open elements. For each element it works out a
 * TextStyle from the tag, style sheet rules, classes and inline CSS. It stores each distinct style
 * once and records a style index for every character of the extracted text. align then pairs
 * plain-text characters with rich-text characters, ignoring white space and invisible characters
 * and resynchronising after differences. stylesFor fills unpaired characters from their
 * neighbours, turns style indexes into runs with font metrics through RunMaker, and encodes them.
 * rtfDefaultFamily and fromLibreOffice read only the head of their input.
 */
#include "platform/richtextstyles.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace platform::richtext {

namespace {

// parseHtml cuts longer HTML to this length, while stylesFor refuses longer HTML outright.
constexpr qsizetype kMaxRichText = 16 * 1024 * 1024; // characters
// rem units resolve against this fixed size, not against the document's own root size.
constexpr float kMediumPoints = 12;                  // CSS "medium", 16 px
// RunMaker clamps each run's rounded size to between 1 and this.
constexpr float kMaxPoints = 360;                    // a glyph a page of any usual size holds
// Start tags beyond this depth are not pushed, so their text takes the style of the innermost
// element that was kept.
constexpr int kMaxDepth = 100000;                    // open elements kept
// Skips on the two sides are each limited to this, so a near resync tries at most 32 characters
// skipped in all.
constexpr int kLookahead = 16;                       // characters tried each way on a mismatch
// agree asks for this many equal characters, or fewer only where a text ends.
constexpr int kResyncRun = 4;                        // characters that must agree to resync
// findGram hashes and compares runs of this many folded characters.
constexpr int kGram = 8;                             // characters of a far resync's anchor
constexpr qint16 kTimes = 20, kHelvetica = 21, kCourier = 22;

// Characters that never take part in the alignment: programs add, drop and swap them.
bool ignorable(char16_t c)
{
    // Spaces of every kind, soft hyphen, zero-width space, non-joiner and joiner, word joiner and
    // the byte order mark. Line wrapping and re-spacing therefore never break the alignment.
    return QChar::isSpace(c) || c == 0xad || (c >= 0x200b && c <= 0x200d) || c == 0x2060 ||
           c == 0xfeff;
}

// A CR LF pair counts as two breaks. stylesFor uses this only to find the first and last break in
// a gap.
bool isBreak(char16_t c) { return c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029; }

// ---- alignment

struct Compact {
    // Parallel to at: c[k] came from text[at[k]], so "a b" gives c = {a, b} and at = {0, 2}.
    QList<char16_t> c;                                // visible characters, case-folded
    QList<qsizetype> at;                              // their index in the text
    // Pairs of hash and start, sorted by hash and then by position, so lower_bound on (hash, from)
    // reaches the first copy at or after from.
    std::vector<std::pair<quint64, qsizetype>> grams; // built when first needed
};

Compact compact(QStringView text)
{
    Compact out;
    out.c.reserve(text.size());
    out.at.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ignorable(ch))
            continue;
        // Folding each UTF-16 unit makes 'A' and 'a' equal for the alignment.
        out.c.append(char16_t(QChar::toCaseFolded(char32_t(ch))));
        out.at.append(i);
    }
    return out;
}

quint64 gramAt(const Compact &s, qsizetype i)
{
    // A 64-bit FNV-1a hash over kGram folded characters from i. The caller must leave i + kGram
    // within c.
    quint64 h = 1469598103934665603ull;
    for (int k = 0; k < kGram; ++k)
        h = (h ^ s.c[i + k]) * 1099511628211ull;
    return h;
}

void buildGrams(Compact &s)
{
    // The table is built once, on the first far search. A text shorter than one gram gets no
    // entries, so findGram finds nothing in it.
    if (!s.grams.empty() || s.c.size() < kGram)
        return;
    s.grams.reserve(size_t(s.c.size() - kGram + 1));
    for (qsizetype i = 0; i + kGram <= s.c.size(); ++i)
        s.grams.emplace_back(gramAt(s, i), i);
    std::sort(s.grams.begin(), s.grams.end());
}

// The first place at or after from where the gram of a at i starts in b, or -1.
qsizetype findGram(const Compact &a, qsizetype i, Compact &b, qsizetype from)
{
    // Fewer than kGram characters left in a gives -1, so the far search cannot help near the end
    // of a text.
    if (i + kGram > a.c.size())
        return -1;
    buildGrams(b);
    const quint64 h = gramAt(a, i);
    auto it = std::lower_bound(b.grams.begin(), b.grams.end(), std::make_pair(h, from));
    // Entries with equal hashes are compared character by character, so a hash collision moves on
    // to the next candidate instead of returning a false match.
    for (; it != b.grams.end() && it->first == h; ++it)
        if (std::equal(a.c.begin() + i, a.c.begin() + i + kGram, b.c.begin() + it->second))
            return it->second;
    return -1;
}

bool agree(const Compact &p, qsizetype i, const Compact &r, qsizetype j)
{
    // Counts equal characters from i and j, up to kResyncRun. With "ab" left at the end of p
    // against "abxy" in r, k reaches 2 with i + k at the end, which counts as agreement.
    int k = 0;
    while (k < kResyncRun && i + k < p.c.size() && j + k < r.c.size() && p.c[i + k] == r.c[j + k])
        ++k;
    return k == kResyncRun || (k > 0 && (i + k == p.c.size() || j + k == r.c.size()));
}

// ---- CSS values

QStringView withoutImportant(QStringView v)
{
    v = v.trimmed();
    const qsizetype bang = v.lastIndexOf(u'!');
    // Only the text after the last '!' is checked, case-insensitively: "red ! IMPORTANT" gives
    // "red", while "a!b" stays whole.
    if (bang >= 0 && v.sliced(bang + 1).trimmed().compare(u"important", Qt::CaseInsensitive) == 0)
        v = v.first(bang).trimmed();
    return v;
}

// Splits at sep, but not inside quotes or parentheses.
QList<QStringView> splitOutside(QStringView v, char16_t sep)
{
    QList<QStringView> out;
    qsizetype start = 0;
    int depth = 0;
    char16_t quote = 0;
    // A quote runs to the next copy of the same quote character. Depth never drops below zero, so
    // a stray ')' does not hide later separators. There is always at least one piece: "a,,b" gives
    // "a", "" and "b", and empty input gives one empty piece.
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
    out.append(v.sliced(start));
    return out;
}

// A number with its unit: "12.5px" -> 12.5, "px".
bool numberAndUnit(QStringView v, double *number, QStringView *unit)
{
    qsizetype i = 0;
    // Takes the leading run of digits, points and signs: "-2.5em" gives -2.5 and "em". A bare "px"
    // has no number and fails.
    while (i < v.size() && (v[i].isDigit() || v[i] == u'.' || v[i] == u'-' || v[i] == u'+'))
        ++i;
    if (i == 0)
        return false;
    bool ok = false;
    *number = v.first(i).toDouble(&ok);
    *unit = v.sliced(i).trimmed();
    return ok && std::isfinite(*number);
}

std::optional<float> fontSize(QStringView value, float parent)
{
    const QString v = withoutImportant(value).toString().toLower();
    // Keyword sizes are in pixels, turned into points at 0.75 each: "large" is 18 px, which gives
    // 13.5 pt.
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
    // Negative sizes are refused; zero passes.
    if (!numberAndUnit(v, &n, &unit) || n < 0)
        return std::nullopt;
    double pt = 0;
    // Absolute units go through 72 points per inch; q is a quarter millimetre, 101.6 to the inch.
    // em and % follow the parent, and ex and ch are taken as half of it: "2em" in a 12 pt parent
    // gives 24 pt.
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
    // The cap keeps huge values within a float; RunMaker later clamps to kMaxPoints.
    return float(qMin<double>(pt, 1e6));
}

std::optional<int> fontWeight(QStringView value, int parent)
{
    const QStringView v = withoutImportant(value);
    if (v.compare(u"normal", Qt::CaseInsensitive) == 0)
        return 400;
    if (v.compare(u"bold", Qt::CaseInsensitive) == 0)
        return 700;
    // Relative weights step from the parent: bolder turns 400 into 700 and 700 into 900, and
    // lighter turns 700 into 400.
    if (v.compare(u"bolder", Qt::CaseInsensitive) == 0)
        return parent < 350 ? 400 : parent < 550 ? 700 : 900;
    if (v.compare(u"lighter", Qt::CaseInsensitive) == 0)
        return parent < 550 ? 100 : parent < 750 ? 400 : 700;
    if (v.compare(u"inherit", Qt::CaseInsensitive) == 0)
        return parent;
    bool ok = false;
    const double n = v.toDouble(&ok);
    // Numbers from 1 to 1000 are accepted and truncated, so "650.5" gives 650; anything else
    // leaves the weight alone.
    if (ok && n >= 1 && n <= 1000)
        return int(n);
    return std::nullopt;
}

double channel(QStringView v, double scale)
{
    v = v.trimmed();
    bool ok = false;
    // A percentage is taken out of 100 and a plain number out of scale, then clamped to 0..1:
    // "50%" gives 0.5, and 128 out of 255 gives about 0.502. Text that does not parse gives 0.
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
    // "grad" is tried before "rad", which is its suffix, so "100grad" is read as gradians. Without
    // a unit the value is in degrees.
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
    // The double fmod maps any angle into [0, 360): -90 gives 270, and "0.5turn" gives 180.
    return std::fmod(std::fmod(n, 360) + 360, 360);
}

// "from a, b, c / alpha" or "from a b c / alpha": the arguments of rgb() and hsl().
QList<QStringView> colourArguments(QStringView inner)
{
    QList<QStringView> args;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= inner.size(); ++i) {
        // Commas, slashes and white space all separate, and empty pieces are dropped. "255 0 0 /
        // 50%" and "255, 0, 0, 50%" both give four arguments.
        if (i == inner.size() || inner[i] == u',' || inner[i] == u'/' || inner[i].isSpace()) {
            if (i > start)
                args.append(inner.sliced(start, i - start));
            start = i + 1;
        }
    }
    return args;
}

std::optional<qint16> lookUp(const QHash<QString, qint16> &table, const QString &name)
{
    const auto it = table.constFind(name);
    return it == table.constEnd() ? std::nullopt : std::optional<qint16>(*it);
}

// CSS's generic families and the classic names: there is always a font for them.
std::optional<qint16> alwaysThere(const QString &name)
{
    static const QHash<QString, qint16> known{{"serif", kTimes},
                                              {"ui-serif", kTimes},
                                              {"sans-serif", kHelvetica},
                                              {"ui-sans-serif", kHelvetica},
                                              {"system-ui", kHelvetica},
                                              {"-apple-system", kHelvetica},
                                              {"blinkmacsystemfont", kHelvetica},
                                              {"monospace", kCourier},
                                              {"ui-monospace", kCourier},
                                              {"-moz-fixed", kCourier},
                                              {"system", 0},
                                              {"application", 1},
                                              {"new york", 2},
                                              {"geneva", 3},
                                              {"monaco", 4},
                                              {"times", kTimes},
                                              {"helvetica", kHelvetica},
                                              {"courier", kCourier}};
    return lookUp(known, name);
}

// Families of other systems, and LibreOffice's own with their metric twins, by their kind,
// for a list that names nothing found here.
std::optional<qint16> familyKind(const QString &name)
{
    static const QHash<QString, qint16> known{{"times new roman", kTimes},
                                              {"georgia", kTimes},
                                              {"cambria", kTimes},
                                              {"garamond", kTimes},
                                              {"palatino", kTimes},
                                              {"palatino linotype", kTimes},
                                              {"book antiqua", kTimes},
                                              {"arial", kHelvetica},
                                              {"helvetica neue", kHelvetica},
                                              {"verdana", kHelvetica},
                                              {"tahoma", kHelvetica},
                                              {"segoe ui", kHelvetica},
                                              {"calibri", kHelvetica},
                                              {"roboto", kHelvetica},
                                              {"open sans", kHelvetica},
                                              {"trebuchet ms", kHelvetica},
                                              {"lucida grande", kHelvetica},
                                              {"courier new", kCourier},
                                              {"consolas", kCourier},
                                              {"menlo", kCourier},
                                              {"lucida console", kCourier},
                                              {"sfmono-regular", kCourier},
                                              {"source code pro", kCourier},
                                              {"liberation serif", kTimes},
                                              {"liberation sans", kHelvetica},
                                              {"liberation sans narrow", kHelvetica},
                                              {"liberation mono", kCourier},
                                              {"caladea", kTimes},
                                              {"carlito", kHelvetica},
                                              {"dejavu serif", kTimes},
                                              {"dejavu sans", kHelvetica},
                                              {"dejavu sans mono", kCourier}};
    return lookUp(known, name);
}

// Font families by what is installed here. Only families that exist get a number of their
// own, so a page naming thousands of families adds nothing to the family table.
class Families {
public:
    std::optional<qint16> resolve(QStringView list)
    {
        // The installed families are read on the first call only, and each Parser owns its own
        // Families.
        if (!looked_) {
            looked_ = true;
            for (const QString &f : QFontDatabase::families())
                installed_.insert(f.toLower(), f);
        }
        const QList<QStringView> names = splitOutside(list, u',');
        QStringList lower;
        for (QStringView n : names) {
            // Each name loses a trailing !important and one pair of matching quotes. Names that
            // end up empty, or are 256 characters or longer, are dropped.
            n = withoutImportant(n);
            if (n.size() >= 2 && (n.front() == u'"' || n.front() == u'\'') && n.back() == n.front())
                n = n.sliced(1, n.size() - 2).trimmed();
            if (!n.isEmpty() && n.size() < 256)
                lower.append(n.toString().toLower());
        }
        // The first pass takes the first name that is a generic or classic name, or an installed
        // family, in the list's order. Only when none of them is found does the second pass map
        // known names by their kind. With "Calibri, Foo" and neither installed, the second pass
        // gives kHelvetica.
        for (const QString &n : lower) {
            if (const auto number = alwaysThere(n))
                return number;
            if (const auto it = installed_.constFind(n); it != installed_.constEnd())
                return styl::familyNumber(*it);
        }
        for (const QString &n : lower)
            if (const auto number = familyKind(n))
                return number;
        // No match leaves the caller's family unchanged, so the element keeps its inherited
        // family.
        return std::nullopt;
    }

private:
    QHash<QString, QString> installed_; // lower-cased name -> name
    bool looked_ = false;
};

// ---- HTML

const QHash<QString, char16_t> &entities()
{
    // The table is built on first use and shared by all parsers.
    static const QHash<QString, char16_t> table = [] {
        QHash<QString, char16_t> t{
            {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
            {"apos", '\''},     {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},
            {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201c},  {"rdquo", 0x201d},
            {"sbquo", 0x201a},  {"bdquo", 0x201e},  {"bull", 0x2022},   {"euro", 0x20ac},
            {"trade", 0x2122},  {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
            {"zwnj", 0x200c},   {"zwj", 0x200d},    {"lsaquo", 0x2039}, {"rsaquo", 0x203a},
            {"dagger", 0x2020}, {"minus", 0x2212},  {"rarr", 0x2192},   {"larr", 0x2190}};
        // Latin-1's named characters, in code order from 160.
        const char *latin1 =
            "nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg "
            "macr deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 "
            "frac12 frac34 iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave "
            "Eacute Ecirc Euml Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde "
            "Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave aacute "
            "acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave iacute icirc "
            "iuml eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc "
            "uuml yacute thorn yuml";
        // Codes are handed out in sequence, so a name's place in the list is its code: the list
        // must stay in code order with no gaps.
        char16_t code = 160;
        for (const QString &name : QString::fromLatin1(latin1).split(u' '))
            t.insert(name, code++);
        return t;
    }();
    return table;
}

int digitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    // Setting 0x20 lower-cases ASCII letters, so 'A' to 'F' count as hex digits too; every other
    // character gives -1.
    const char16_t l = u | 0x20;
    return hex && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Decodes the character reference at html[i] ('&'); appends it to out and returns the index
// after it.
qsizetype entity(QStringView html, qsizetype i, QString &out)
{
    qsizetype k = i + 1;
    if (k < html.size() && html[k] == u'#') {
        ++k;
        const bool hex = k < html.size() && (html[k] == u'x' || html[k] == u'X');
        if (hex)
            ++k;
        const qsizetype digits = k;
        quint32 code = 0;
        int digit = 0;
        // At most eight digits are read; any further digits stay in the text.
        while (k < html.size() && k - digits < 8 && (digit = digitValue(html[k], hex)) >= 0) {
            code = code * (hex ? 16 : 10) + quint32(digit);
            ++k;
        }
        // "&#" with no digits emits a literal '&' and resumes after it, so "#" and what follows
        // are read as text.
        if (k == digits) {
            out.append(u'&');
            return i + 1;
        }
        // The semicolon is optional: "&#65" and "&#x41;" both give 'A'.
        if (k < html.size() && html[k] == u';')
            ++k;
        // Zero, values beyond Unicode and surrogate codes become U+FFFD, so the appended text is
        // always a valid character.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            code = 0xfffd;
        const char32_t c = code;
        out.append(QString::fromUcs4(&c, 1));
        return k;
    }
    // Named references take ASCII letters and digits up to 32 characters, so "&ampx" looks up
    // "ampx", finds nothing and stays literal.
    while (k < html.size() && k - i <= 32 && html[k].isLetterOrNumber() && html[k].unicode() < 128)
        ++k;
    const bool semicolon = k < html.size() && html[k] == u';';
    const auto it = entities().constFind(html.sliced(i + 1, k - i - 1).toString());
    // Without a semicolon, only ASCII results and the no-break space are accepted: "&amp" and
    // "&nbsp" decode, while "&copy 2020" stays as written.
    if (it != entities().constEnd() && (semicolon || *it < 128 || *it == 0xa0)) {
        out.append(QChar(*it));
        return semicolon ? k + 1 : k;
    }
    out.append(u'&');
    return i + 1;
}

QString decoded(QStringView value)
{
    if (!value.contains(u'&'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] == u'&') {
            i = entity(value, i, out);
        } else {
            out.append(value[i]);
            ++i;
        }
    }
    return out;
}

struct Declaration {
    QString property; // lower case
    QString value;
};

QList<Declaration> declarations(QStringView css)
{
    QList<Declaration> out;
    // Splitting outside quotes and parentheses keeps a ';' inside url(...) or a quoted value in
    // its declaration. Pieces with no colon, or with the colon first, are skipped.
    for (QStringView d : splitOutside(css, u';')) {
        const qsizetype colon = d.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString property = d.first(colon).trimmed().toString().toLower();
        if (!property.isEmpty())
            out.append({property, d.sliced(colon + 1).trimmed().toString()});
    }
    return out;
}

// Classes a mail reader styles from its own style sheet, which its clipboard HTML leaves out:
// Thunderbird marks _underlined_ words of a plain-text message so.
const QHash<QString, QList<Declaration>> &readerClasses()
{
    // These are applied before the page's own rules and inline style, so the page can still
    // override them.
    static const QHash<QString, QList<Declaration>> classes{
        {QStringLiteral("moz-txt-underscore"),
         {{QStringLiteral("text-decoration"), QStringLiteral("underline")}}}};
    return classes;
}

struct Tag {
    QString name;                                  // lower case
    QList<std::pair<QString, QString>> attributes; // names in lower case, values decoded
    bool selfClosing = false;
    // Returns the first attribute of that name, or an empty string both when it is missing and
    // when its value is empty: use has() to tell the two apart.
    QString attribute(const char *name) const
    {
        for (const auto &a : attributes)
            if (a.first == QLatin1String(name))
                return a.second;
        return {};
    }
    bool has(const char *name) const
    {
        for (const auto &a : attributes)
            if (a.first == QLatin1String(name))
                return true;
        return false;
    }
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

// Reads the tag that starts at html[i] ('<' and a letter); returns the index after its '>'.
qsizetype readTag(QStringView html, qsizetype i, Tag &tag)
{
    qsizetype k = i + 1;
    const qsizetype nameStart = k;
    // Names may hold letters, digits, '-', ':', '_' and '.', and are lower-cased, so "<H1>" and
    // "<h1>" are one tag.
    while (k < html.size() && isNameChar(html[k]))
        ++k;
    tag.name = html.sliced(nameStart, k - nameStart).toString().toLower();
    while (k < html.size()) {
        // Slashes and spaces between attributes are skipped; a '/' just before '>' marks the tag
        // self-closing.
        while (k < html.size() && (html[k].isSpace() || html[k] == u'/')) {
            if (html[k] == u'/' && k + 1 < html.size() && html[k + 1] == u'>')
                tag.selfClosing = true;
            ++k;
        }
        if (k >= html.size())
            break;
        if (html[k] == u'>')
            return k + 1;
        const qsizetype an = k;
        while (k < html.size() && !html[k].isSpace() && html[k] != u'=' && html[k] != u'>' &&
               html[k] != u'/')
            ++k;
        if (k == an) { // a stray '=' and the like
            ++k;
            continue;
        }
        QString name = html.sliced(an, k - an).toString().toLower();
        // Spaces are allowed around '=', so "a = 'b'" is read as attribute a with value b.
        while (k < html.size() && html[k].isSpace())
            ++k;
        QString value;
        if (k < html.size() && html[k] == u'=') {
            ++k;
            while (k < html.size() && html[k].isSpace())
                ++k;
            // A quoted value runs to the matching quote, even past a '>'; an unclosed quote takes
            // the rest of the input. An unquoted value stops at white space or '>'.
            if (k < html.size() && (html[k] == u'"' || html[k] == u'\'')) {
                const QChar q = html[k];
                const qsizetype end = html.indexOf(q, k + 1);
                const qsizetype stop = end < 0 ? html.size() : end;
                value = decoded(html.sliced(k + 1, stop - k - 1));
                k = end < 0 ? html.size() : end + 1;
            } else {
                const qsizetype vs = k;
                while (k < html.size() && !html[k].isSpace() && html[k] != u'>')
                    ++k;
                value = decoded(html.sliced(vs, k - vs));
            }
        }
        // Only the first 64 attributes are kept, but every attribute is still read past.
        if (tag.attributes.size() < 64)
            tag.attributes.append({std::move(name), std::move(value)});
    }
    // A tag with no '>' takes the rest of the input.
    return html.size();
}

bool oneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

quint64 nameHash(QStringView name)
{
    // The same FNV-1a hash as gramAt, over UTF-16 units. Tags are matched and classified by this
    // hash alone.
    quint64 h = 1469598103934665603ull;
    for (QChar c : name)
        h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}

// Kinds combine as bits: "hr" is Void and EndsParagraph, and "li" is EndsParagraph, EndsItsLike
// and Scope.
enum TagKind : unsigned {
    Void = 1, // never has content
    EndsParagraph = 2,
    EndsItsLike = 4, // a new one ends the open one: li, td...
    Raw = 8,         // holds text, not markup
    Scope = 16,      // what an implied end does not reach past
    Frame = 32,      // holds rows or cells, never text of its own
};

unsigned tagKind(quint64 hash)
{
    static const std::unordered_map<quint64, unsigned> kinds = [] {
        std::unordered_map<quint64, unsigned> k;
        auto add = [&k](std::initializer_list<const char *> names, unsigned kind) {
            for (const char *n : names)
                k[nameHash(QString::fromLatin1(n))] |= kind;
        };
        add({"br", "img", "hr", "input", "meta", "link", "wbr", "area", "base", "col", "embed",
             "param", "source", "track", "basefont", "keygen"},
            Void);
        add({"p",     "div",     "h1",      "h2",      "h3",     "h4",     "h5",
             "h6",    "ul",      "ol",      "dl",      "table",  "pre",    "blockquote",
             "hr",    "form",    "section", "article", "header", "footer", "nav",
             "aside", "address", "figure",  "li",      "dt",     "dd"},
            EndsParagraph);
        add({"li", "dt", "dd", "option", "tr", "td", "th"}, EndsItsLike);
        add({"style", "script", "title", "textarea", "xmp", "noscript", "iframe", "noembed",
             "noframes"},
            Raw);
        add({"ul", "ol", "dl", "table", "td", "th", "div", "body", "html", "blockquote", "section",
             "article", "li"},
            Scope);
        add({"table", "thead", "tbody", "tfoot", "tr", "colgroup"}, Frame);
        return k;
    }();
    const auto it = kinds.find(hash);
    // An unknown tag has kind 0: it is pushed for its style and nothing more.
    return it == kinds.end() ? 0 : it->second;
}

// Parses one HTML string into text, a style index per character and a table of distinct styles.
// Open elements sit on stack_ with their style and hidden flag, and openCount_ counts each name on
// the stack, so an end tag for something not open costs one lookup. Style 0 is the base style.
class Parser {
public:
    Parser(QStringView html, const QString &ownFamily) : html_(html)
    {
        TextStyle own;
        // The base family is resolved like a CSS list, so an unknown family leaves the default
        // TextStyle family.
        if (!ownFamily.isEmpty())
            if (const auto f = families_.resolve(ownFamily))
                own.family = *f;
        out_.styles.append(own);
        styleIds_.insert(out_.styles[0], 0);
    }

    StyledText run()
    {
        out_.text.reserve(html_.size() / 2);
        out_.styleOf.reserve(html_.size() / 2);
        qsizetype i = 0;
        const qsizetype n = html_.size();
        while (i < n) {
            const QChar c = html_[i];
            // Only '<' followed by '!', '?', '/' and a letter, or a letter, starts markup; any
            // other '<', as in "a < b", is text.
            if (c == u'<' && i + 1 < n) {
                const QChar d = html_[i + 1];
                if (d == u'!') {
                    i = skipDeclaration(i);
                    continue;
                }
                if (d == u'?') {
                    const qsizetype end = html_.indexOf(u'>', i);
                    i = end < 0 ? n : end + 1;
                    continue;
                }
                if (d == u'/' && i + 2 < n && html_[i + 2].isLetter()) {
                    Tag tag;
                    // Reading from the '/' makes the name follow it; attributes on end tags are
                    // read and thrown away.
                    i = readTag(html_, i + 1, tag);
                    close(nameHash(tag.name));
                    continue;
                }
                if (d.isLetter()) {
                    Tag tag;
                    i = readTag(html_, i, tag);
                    i = open(tag, i);
                    continue;
                }
            }
            if (c == u'&') {
                buffer_.clear();
                // buffer_ is reused for every reference, so no string is allocated per entity.
                i = entity(html_, i, buffer_);
                addText(buffer_);
                continue;
            }
            // The run starts one past i, so a '<' that starts no markup is taken as text.
            qsizetype end = i + 1;
            while (end < n && html_[end] != u'<' && html_[end] != u'&')
                ++end;
            addText(html_.sliced(i, end - i));
            i = end;
        }
        // out_ is moved out, so run is called once per Parser.
        return std::move(out_);
    }

private:
    // One open element. hidden includes its ancestors' hidden flags, and scope comes from its
    // kind.
    struct Open {
        quint64 name; // its hash
        qint32 style;
        bool hidden;
        bool scope;
    };

    // Text outside every element takes the base style.
    qint32 currentStyle() const { return stack_.isEmpty() ? 0 : stack_.back().style; }
    bool hidden() const { return !stack_.isEmpty() && stack_.back().hidden; }

    void addText(QStringView text)
    {
        // Text of a hidden element or any of its descendants is dropped entirely, not merely
        // unstyled.
        if (hidden() || text.isEmpty())
            return;
        // The white space between a table's rows and cells is layout, never printed: the
        // program's own separator (a tab, a line break) stands there in the plain text.
        if (!stack_.isEmpty() && (tagKind(stack_.back().name) & Frame) &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return ignorable(c.unicode()); }))
            return;
        out_.text.append(text);
        // One style index per character appended, which keeps text.size() equal to styleOf.size().
        out_.styleOf.insert(out_.styleOf.size(), text.size(), currentStyle());
    }

    qsizetype skipDeclaration(qsizetype i)
    {
        // Comments are skipped, CDATA content is kept as text, and any other "<!" declaration runs
        // to the next '>'. Each of them runs to the end of the input when it is not closed.
        if (html_.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html_.indexOf(u"-->", i + 4);
            return end < 0 ? html_.size() : end + 3;
        }
        if (html_.sliced(i).startsWith(u"<![CDATA[")) {
            const qsizetype end = html_.indexOf(u"]]>", i + 9);
            addText(html_.sliced(i + 9, (end < 0 ? html_.size() : end) - i - 9));
            return end < 0 ? html_.size() : end + 3;
        }
        const qsizetype end = html_.indexOf(u'>', i);
        return end < 0 ? html_.size() : end + 1;
    }

    // The text of an element that holds text, not markup, up to its end tag.
    qsizetype rawText(const QString &name, qsizetype i, QStringView *content)
    {
        const QString endTag = QStringLiteral("</") + name;
        // The end tag is found case-insensitively, so "</STYLE>" ends "<style>"; without one, the
        // content takes the rest of the input.
        const qsizetype end = html_.indexOf(endTag, i, Qt::CaseInsensitive);
        const qsizetype stop = end < 0 ? html_.size() : end;
        *content = html_.sliced(i, stop - i);
        if (end < 0)
            return html_.size();
        const qsizetype gt = html_.indexOf(u'>', end);
        return gt < 0 ? html_.size() : gt + 1;
    }

    qsizetype open(const Tag &tag, qsizetype i)
    {
        const QString &name = tag.name;
        const quint64 hash = nameHash(name);
        const unsigned kind = tagKind(hash);
        // Raw elements are never pushed. A style element's CSS becomes rules, textarea and xmp
        // text is kept in the current style, and the content of the others is dropped.
        if (kind & Raw) {
            QStringView content;
            i = rawText(name, i, &content);
            if (name == u"style")
                addRules(content);
            else if (name == u"textarea" || name == u"xmp")
                addText(content);
            return i;
        }
        // A block element closes an open p within reach: "<p>a<div>b" closes the p before the div
        // opens.
        if (kind & EndsParagraph)
            closeImplied(paragraph_);
        // "<li>a<li>b" closes the first item before the second opens.
        if (kind & EndsItsLike)
            closeImplied(hash);
        // Void and self-closing elements are not pushed, so "<span style='color:red'/>" styles
        // nothing.
        if ((kind & Void) || tag.selfClosing)
            return i;
        if (stack_.size() >= kMaxDepth)
            return i;
        // Hidden is inherited from the parent; styleOf may also set it from display or visibility.
        bool isHidden = hidden() || name == u"head" || name == u"template" || tag.has("hidden");
        const qint32 style = styleOf(tag, &isHidden);
        stack_.append({hash, style, isHidden, bool(kind & Scope)});
        // Pushing and counting go together; every pop below decrements the same counter.
        ++openCount_[hash];
        return i;
    }

    void close(quint64 name)
    {
        auto it = openCount_.find(name);
        // An end tag for an element that is not open, such as a stray "</b>", changes nothing.
        if (it == openCount_.end() || *it == 0)
            return;
        // Everything above the matching element is closed with it: "<b><i>x</b>" closes both the i
        // and the b.
        while (!stack_.isEmpty()) {
            const Open top = stack_.takeLast();
            --openCount_[top.name];
            if (top.name == name)
                break;
        }
    }

    // An element that a new one of its kind (or a block, for a paragraph) ends.
    void closeImplied(quint64 name)
    {
        if (openCount_.value(name) == 0)
            return;
        // The search looks at most 16 elements down and stops at the first scope element.
        // "<li>a<ul><li>b" therefore nests the second item, because the ul stops the search before
        // the outer li.
        for (qsizetype k = stack_.size() - 1, seen = 0; k >= 0 && seen < 16; --k, ++seen) {
            if (stack_[k].name == name) {
                close(name);
                return;
            }
            if (stack_[k].scope)
                return;
        }
    }

    void addRules(QStringView css)
    {
        QString clean;
        clean.reserve(css.size());
        // CSS comments are removed first; an unclosed comment drops the rest of the style sheet.
        for (qsizetype i = 0; i < css.size(); ++i) { // without comments
            if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
                const qsizetype end = css.indexOf(u"*/", i + 2);
                if (end < 0)
                    break;
                i = end + 1;
                continue;
            }
            clean.append(css[i]);
        }
        QStringView rest(clean);
        // A style sheet adds rules until the total kept reaches 4096.
        while (!rest.isEmpty() && rules_.size() < 4096) {
            const qsizetype open = rest.indexOf(u'{');
            if (open < 0)
                break;
            const QStringView selectors = rest.first(open).trimmed();
            // Braces are counted, so a nested block such as "@media print { p {...} }" is skipped
            // whole.
            if (selectors.startsWith(u'@')) { // @media, @page and the like: skipped whole
                int depth = 0;
                qsizetype k = open;
                for (; k < rest.size(); ++k) {
                    if (rest[k] == u'{')
                        ++depth;
                    else if (rest[k] == u'}' && --depth == 0)
                        break;
                }
                rest = rest.sliced(qMin(k + 1, rest.size()));
                continue;
            }
            const qsizetype close = rest.indexOf(u'}', open);
            const QStringView body =
                rest.sliced(open + 1, (close < 0 ? rest.size() : close) - open - 1);
            const QList<Declaration> decls = declarations(body);
            for (QStringView s : selectors.split(u',')) {
                QString key = s.trimmed().toString().toLower();
                // a:link and a:visited are links; any other pseudo-class, and combinators,
                // say more about the element than a name and classes can.
                key.remove(QLatin1String(":link"));
                key.remove(QLatin1String(":visited"));
                // Only bare names, classes and name.class forms are kept: "p", ".note" and
                // "span.note" pass, while "div p", "a:hover" and "#id" are dropped.
                if (key.isEmpty() || key.contains(u' ') || key.contains(u'>') ||
                    key.contains(u'+') || key.contains(u'~') || key.contains(u':') ||
                    key.contains(u'[') || key.contains(u'#') || key.contains(u'*'))
                    continue;
                // Rules for the same key add up in source order, so when applied the later
                // declaration wins.
                rules_[key].append(decls);
            }
            if (close < 0)
                break;
            rest = rest.sliced(close + 1);
        }
        // New rules change what a tag computes to, so cached results from earlier no longer hold.
        cache_.clear();
    }

    // Gives a tag's style index under the current parent. The key is the parent's index, the tag
    // name and the attributes that can affect style; equal keys always compute equally, so results
    // are cached by key hash. The full key is compared to rule out hash collisions.
    qint32 styleOf(const Tag &tag, bool *isHidden)
    {
        const qint32 parent = currentStyle();
        QString &key = key_;
        key.clear();
        // The parent index takes two UTF-16 units, low half first, so indexes of any size fit in
        // the key.
        key.append(QChar(char16_t(parent & 0xffff))).append(QChar(char16_t(parent >> 16)));
        key.append(tag.name);
        for (const auto &[n, v] : tag.attributes)
            if (n == u"style" || n == u"class" || n == u"face" || n == u"size" || n == u"color" ||
                n == u"href")
                key.append(u'\x1f').append(n).append(u'=').append(v);
        const quint64 hash = nameHash(key);
        if (const auto it = cache_.find(hash); it != cache_.end() && it->second.key == key) {
            *isHidden = *isHidden || it->second.hide;
            return it->second.style;
        }
        bool hide = false;
        const TextStyle s = compute(tag, out_.styles[parent], &hide);
        qint32 id;
        // Equal styles share one index, so the style table grows only with styles that really
        // differ.
        if (const auto it = styleIds_.constFind(s); it != styleIds_.constEnd()) {
            id = *it;
        } else {
            id = qint32(out_.styles.size());
            out_.styles.append(s);
            styleIds_.insert(s, id);
        }
        // The cache is emptied, not trimmed, once it holds more than 8192 keys.
        if (cache_.size() > 8192)
            cache_.clear();
        cache_[hash] = {key, id, hide};
        *isHidden = *isHidden || hide;
        return id;
    }

    TextStyle compute(const Tag &tag, const TextStyle &parent, bool *hide)
    {
        // Starts from the parent's style. Tag defaults come first, then reader classes, element
        // rules, class rules, element.class rules and finally inline style, so each later source
        // overrides the earlier ones.
        TextStyle s = parent;
        const QString &name = tag.name;
        bool ownUnderline = false;
        if (name == u"b" || name == u"strong" || name == u"th")
            s.weight = *fontWeight(u"bolder", parent.weight);
        else if (oneOf(name, {"i", "em", "cite", "var", "dfn", "address"}))
            s.italic = true;
        else if (name == u"u" || name == u"ins")
            ownUnderline = true;
        else if (name == u"a" && tag.has("href")) {
            ownUnderline = true;
            s.color = qRgb(0, 0, 0xee);
        } else if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
            static const float factor[] = {2, 1.5f, 1.17f, 1, 0.83f, 0.67f};
            // Headings scale the parent's size: h1 in a 12 pt parent gives 24 pt, and h2 gives 18
            // pt.
            s.points = parent.points * factor[name[1].unicode() - '1'];
            s.weight = *fontWeight(u"bolder", parent.weight);
        } else if (name == u"small" || name == u"sub" || name == u"sup")
            s.points = parent.points / 1.2f;
        else if (name == u"big")
            s.points = parent.points * 1.2f;
        else if (oneOf(name, {"code", "kbd", "samp", "tt", "pre", "listing", "plaintext"}))
            s.family = kCourier;
        else if (name == u"font") {
            if (const QString face = tag.attribute("face"); !face.isEmpty())
                if (const auto f = families_.resolve(face))
                    s.family = *f;
            if (const QString size = tag.attribute("size").trimmed(); !size.isEmpty()) {
                bool ok = false;
                int n = size.toInt(&ok);
                if (ok) {
                    // A size with a sign counts from 3: "+1" gives 4, which is 18 px or 13.5 pt;
                    // "-1" gives 2, which is 13 px. Values outside 1 to 7 are clamped, so "9"
                    // gives 48 px.
                    if (size.startsWith(u'+') || size.startsWith(u'-'))
                        n += 3;
                    static const int px[] = {10, 13, 16, 18, 24, 32, 48};
                    s.points = px[qBound(1, n, 7) - 1] * 0.75f;
                }
            }
            if (const QString color = tag.attribute("color"); !color.isEmpty()) {
                QColor c = cssColor(color);
                // A six-character colour without '#', such as "ff0000", is tried again with one.
                if (!c.isValid() && color.size() == 6)
                    c = cssColor(QString(u'#' + color));
                if (c.isValid())
                    s.color = c.rgba();
            }
        }
        bool decorationSet = false;
        auto apply = [&](const QList<Declaration> &decls) {
            for (const Declaration &d : decls)
                declare(d, parent, s, &ownUnderline, &decorationSet, hide);
        };
        const QString classes = tag.attribute("class");
        for (QStringView c : QStringView(classes).split(u' ', Qt::SkipEmptyParts))
            if (const auto it = readerClasses().constFind(c.toString().toLower());
                it != readerClasses().constEnd())
                apply(*it);
        if (!rules_.isEmpty()) {
            apply(rules_.value(name));
            for (QStringView c : QStringView(classes).split(u' ', Qt::SkipEmptyParts)) {
                const QString cls = c.toString().toLower();
                apply(rules_.value(u'.' + cls));
                apply(rules_.value(name + u'.' + cls));
            }
        }
        if (const QString inline_ = tag.attribute("style"); !inline_.isEmpty())
            apply(declarations(inline_));
        // Underline is inherited for good: text-decoration none only clears the element's own
        // underline, never one from an ancestor.
        s.underline = parent.underline || ownUnderline;
        return s;
    }

    void declare(const Declaration &d, const TextStyle &parent, TextStyle &s, bool *ownUnderline,
                 bool *decorationSet, bool *hide)
    {
        const QString &p = d.property;
        if (p == u"color") {
            const QStringView v = withoutImportant(d.value);
            if (v.compare(u"inherit", Qt::CaseInsensitive) == 0 ||
                v.compare(u"currentcolor", Qt::CaseInsensitive) == 0) {
                // Inherit and currentcolor take the parent's colour; an invalid colour leaves the
                // current one.
                s.color = parent.color;
            } else {
                const QColor c = cssColor(v);
                if (c.isValid())
                    s.color = c.rgba();
            }
        } else if (p == u"font-size") {
            if (const auto pt = fontSize(d.value, parent.points))
                s.points = *pt;
        } else if (p == u"font-weight") {
            if (const auto w = fontWeight(d.value, parent.weight))
                s.weight = *w;
        } else if (p == u"font-style") {
            const QStringView v = withoutImportant(d.value);
            // A prefix is enough, so "oblique 10deg" counts as italic.
            if (v.startsWith(u"italic", Qt::CaseInsensitive) ||
                v.startsWith(u"oblique", Qt::CaseInsensitive))
                s.italic = true;
            else if (v.compare(u"normal", Qt::CaseInsensitive) == 0)
                s.italic = false;
        } else if (p == u"text-decoration" || p == u"text-decoration-line") {
            const QString v = d.value.toLower();
            // Underline anywhere in the value turns the element's own underline on; none,
            // line-through or overline turn it off.
            if (v.contains(u"underline")) {
                *ownUnderline = true;
                *decorationSet = true;
            } else if (v.contains(u"none") || v.contains(u"line-through") ||
                       v.contains(u"overline")) {
                *ownUnderline = false;
                *decorationSet = true;
            }
        } else if (p == u"font-family") {
            if (const auto f = families_.resolve(d.value))
                s.family = *f;
        } else if (p == u"font") {
            shorthand(d.value, parent, s);
        } else if (p == u"display") {
            // Hidden text is dropped, and since the flag passes to every descendant, a later
            // visibility: visible cannot show it again.
            if (withoutImportant(d.value).compare(u"none", Qt::CaseInsensitive) == 0)
                *hide = true;
        } else if (p == u"visibility") {
            const QStringView v = withoutImportant(d.value);
            if (v.compare(u"hidden", Qt::CaseInsensitive) == 0 ||
                v.compare(u"collapse", Qt::CaseInsensitive) == 0)
                *hide = true;
        }
    }

    // font: [style] [variant] [weight] [stretch] size[/line-height] family, family...
    void shorthand(const QString &value, const TextStyle &parent, TextStyle &s)
    {
        // Words before the size set italic and weight; the first word that reads as a size sets
        // the size, the rest of the value is the family list, and the function returns. "italic
        // bold 14px/1.2 Arial, sans-serif" gives italic, weight 700, 10.5 pt and the family list
        // "Arial, sans-serif". Without a size word, no family is set.
        QStringView v = withoutImportant(value);
        const QList<QStringView> words = splitOutside(v, u' ');
        qsizetype at = 0;
        for (const QStringView &word : words) {
            // at is where the current word ends in v, so slicing from it after the size word
            // leaves exactly the family list.
            at = word.data() - v.data() + word.size();
            if (word.isEmpty())
                continue;
            if (word.compare(u"italic", Qt::CaseInsensitive) == 0 ||
                word.compare(u"oblique", Qt::CaseInsensitive) == 0) {
                s.italic = true;
                continue;
            }
            const qsizetype slash = word.indexOf(u'/');
            const QStringView sizePart = slash >= 0 ? word.first(slash) : word;
            // A word counts as the size when it parses as one and starts with a digit or '.', or
            // is longer than four characters, as "large" is. The line height after '/' is ignored.
            if (const auto pt =
                    sizePart.isEmpty() ? std::nullopt : fontSize(sizePart, parent.points);
                pt &&
                (sizePart.front().isDigit() || sizePart.front() == u'.' || sizePart.size() > 4)) {
                s.points = *pt;
                if (const auto f = families_.resolve(v.sliced(at)))
                    s.family = *f;
                return;
            }
            // "normal" is skipped here, so "normal bold 12px serif" still ends up bold.
            if (const auto w = fontWeight(word, parent.weight);
                w && word.compare(u"normal", Qt::CaseInsensitive) != 0)
                s.weight = *w;
        }
    }

    QStringView html_;
    StyledText out_;
    QString buffer_;
    struct Cached {
        QString key;
        qint32 style;
        bool hide;
    };
    QList<Open> stack_;
    QHash<quint64, int> openCount_;
    const quint64 paragraph_ = nameHash(u"p");
    QString key_;
    QHash<TextStyle, qint32> styleIds_;
    std::unordered_map<quint64, Cached> cache_;
    QHash<QString, QList<Declaration>> rules_;
    Families families_;
};

// ---- runs

struct RunMaker {
    // Height and ascent are measured once per family at 100 points and then scaled: a family 1.15
    // points high per point gives a 12 pt run a line height of qRound(13.8) = 14.
    QHash<qint16, std::pair<qreal, qreal>> metrics; // family -> height, ascent per point

    styl::Run make(const TextStyle &t)
    {
        styl::Run r;
        r.family = t.family;
        // Sizes are rounded to whole points and clamped, so 0.3 pt becomes 1 pt and 1000 pt
        // becomes 360.
        r.size = qint16(qBound<float>(1, std::round(t.points), kMaxPoints));
        // Weights of 600 and up count as bold, so 700 and 900 make the same face.
        r.face = quint8((t.weight >= 600 ? styl::Bold : 0) | (t.italic ? styl::Italic : 0) |
                        (t.underline ? styl::Underline : 0));
        // Colours go through printedColor, so runs hold what prints on white paper, not the screen
        // colour.
        const QColor c = printedColor(t.color);
        // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes 32896.
        r.red = quint16(c.red() * 257);
        r.green = quint16(c.green() * 257);
        r.blue = quint16(c.blue() * 257);
        auto it = metrics.find(t.family);
        if (it == metrics.end()) {
            const QString name = styl::familyName(t.family);
            // The font is measured in the family's first fallback when it has one, otherwise under
            // its own name.
            QFont f(styl::familyFallbacks(name).value(0, name));
            f.setPointSizeF(100);
            const QFontMetricsF m(f);
            it = metrics.insert(t.family, {m.height() / 100, m.ascent() / 100});
        }
        r.lineHeight = qint16(qRound(it->first * r.size));
        r.ascent = qint16(qRound(it->second * r.size));
        return r;
    }
};

} // namespace

size_t qHash(const TextStyle &s, size_t seed)
{
    // Hashes all six fields that make up a style, so that styleIds_ can look up equal styles.
    return qHashMulti(seed, s.points, s.weight, s.italic, s.underline, s.color, s.family);
}

QList<qsizetype> align(QStringView plain, QStringView rich)
{
    // The result has one entry per plain-text character: the index of its rich-text counterpart,
    // or -1. Ignorable characters on either side are never paired.
    QList<qsizetype> match(plain.size(), -1);
    Compact p = compact(plain);
    Compact r = compact(rich);
    const qsizetype np = p.c.size(), nr = r.c.size();
    qsizetype i = 0, j = 0;
    while (i < np && j < nr) {
        // The two texts are walked together; equal folded characters are paired and both advance.
        if (p.c[i] == r.c[j]) {
            match[p.at[i]] = r.at[j];
            ++i;
            ++j;
            continue;
        }
        // Nearby: the nearest pair of places, fewest characters skipped, where they agree again.
        bool found = false;
        // On a mismatch, total skips d from 1 to 32 are tried, each split into a plain skip a and
        // a rich skip b of at most 16, until agree holds. Plain "colour" against rich "color"
        // stops at 'u' against 'r'. With d = 1, skipping one rich character runs past the end, and
        // skipping one plain character finds "r" at the end of both, so the 'u' goes unpaired.
        for (int d = 1; d <= 2 * kLookahead && !found; ++d) {
            for (int e = 0; e <= d && !found; ++e) {
                // from the middle outwards: a changed character before an added one
                const int a = e == 0 ? d / 2 : e % 2 ? d / 2 + (e + 1) / 2 : d / 2 - e / 2;
                const int b = d - a;
                if (a < 0 || a > kLookahead || b < 0 || b > kLookahead)
                    continue;
                if (i + a < np && j + b < nr && agree(p, i + a, r, j + b)) {
                    i += a;
                    j += b;
                    found = true;
                }
            }
        }
        if (found)
            continue;
        // Far: the next place where either text's next words turn up in the other.
        const qsizetype inRich = findGram(p, i, r, j);
        const qsizetype inPlain = findGram(r, j, p, i);
        // The smaller jump wins, with ties going to the rich side. When neither gram turns up,
        // both sides step one character, as for a changed character.
        if (inRich >= 0 && (inPlain < 0 || inRich - j <= inPlain - i)) {
            j = inRich;
        } else if (inPlain >= 0) {
            i = inPlain;
        } else {
            ++i;
            ++j;
        }
    }
    return match;
}

QColor cssColor(QStringView value)
{
    // Accepted forms are rgb(), rgba(), hsl() and hsla() with three or four arguments, '#' with 3,
    // 4, 6 or 8 hex digits, and ASCII colour names; transparent and anything else give an invalid
    // colour, which callers ignore.
    QStringView v = withoutImportant(value);
    if (v.isEmpty() || v.size() > 256)
        return {};
    const qsizetype paren = v.indexOf(u'(');
    if (paren > 0 && v.endsWith(u')')) {
        const QString fn = v.first(paren).trimmed().toString().toLower();
        const QList<QStringView> a = colourArguments(v.sliced(paren + 1).chopped(1));
        if (a.size() < 3)
            return {};
        // Alpha is out of 1 or a percentage: "0.5" and "50%" both give 0.5, and a missing alpha is
        // opaque.
        const double alpha = a.size() >= 4 ? channel(a[3], 1) : 1;
        if (fn == u"rgb" || fn == u"rgba")
            return QColor::fromRgbF(float(channel(a[0], 255)), float(channel(a[1], 255)),
                                    float(channel(a[2], 255)), float(alpha));
        if (fn == u"hsl" || fn == u"hsla") {
            const double h = hueDegrees(a[0]);
            const double s = channel(a[1], 100), l = channel(a[2], 100);
            return QColor::fromHslF(float(h / 360), float(s), float(l), float(alpha));
        }
        return {};
    }
    if (v.compare(u"transparent", Qt::CaseInsensitive) == 0)
        return {};
    if (v.startsWith(u'#')) {
        const QStringView hex = v.sliced(1);
        for (QChar c : hex)
            if (digitValue(c, true) < 0)
                return {};
        auto nibble = [&](qsizetype k) { return digitValue(hex[k], true); };
        // Short forms repeat each digit: "#f80" gives 255, 136, 0, since 15 × 17 is 255 and 8 × 17
        // is 136.
        if (hex.size() == 3 || hex.size() == 4)
            return QColor(nibble(0) * 17, nibble(1) * 17, nibble(2) * 17,
                          hex.size() == 4 ? nibble(3) * 17 : 255);
        if (hex.size() == 6 || hex.size() == 8)
            return QColor(nibble(0) * 16 + nibble(1), nibble(2) * 16 + nibble(3),
                          nibble(4) * 16 + nibble(5),
                          hex.size() == 8 ? nibble(6) * 16 + nibble(7) : 255);
        return {};
    }
    // Only pure ASCII letters reach QColor::fromString, so it is used for colour names alone.
    for (QChar c : v)
        if (!c.isLetter() || c.unicode() > 127)
            return {};
    return QColor::fromString(v);
}

QColor printedColor(QRgb color)
{
    // On white paper, a colour that lets the page show through is that much lighter.
    const double a = qAlpha(color) / 255.0;
    // Alpha is resolved against white: red at alpha 128 gives about 255, 127, 127.
    auto over = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    QColor c(over(qRed(color)), over(qGreen(color)), over(qBlue(color)));
    // Luminance with the Rec. 709 weights: 255, 127, 127 gives about 0.61, below the limit, so it
    // prints as it is.
    const double luminance = (0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue()) / 255;
    if (luminance < 0.75)
        return c;
    // Browsers printing without backgrounds do likewise: white goes to black, while a
    // strong colour keeps its hue and only loses what made it pale.
    float h, s, val;
    c.getHsvF(&h, &s, &val);
    // Value is capped at saturation: white, with saturation 0, becomes black, and a pale yellow of
    // 255, 255, 200 keeps its hue at about 22% value. Qt reports a hue of -1 for greys, which the
    // next line turns into 0.
    if (val > s)
        val = s;
    return QColor::fromHsvF(h < 0 ? 0 : h, s, val);
}

StyledText parseHtml(const QString &html, const QString &ownFamily)
{
    // Longer HTML is cut to kMaxRichText characters before parsing.
    return Parser(QStringView(html).first(qMin(html.size(), kMaxRichText)), ownFamily).run();
}

bool fromLibreOffice(QStringView html)
{
    // Only the first 4096 characters are searched, case-insensitively, for a content attribute
    // value beginning with either name.
    const QStringView head = html.first(qMin<qsizetype>(html.size(), 4096));
    return head.contains(u"content=\"LibreOffice", Qt::CaseInsensitive) ||
           head.contains(u"content=\"OpenOffice", Qt::CaseInsensitive);
}

// Reads the RTF's default font: the number after \deff, then the font table entry with that
// number, giving its name and kind as a CSS family list. "{\fonttbl{\f0\froman Times New Roman;}}"
// with \deff0 gives "\"Times New Roman\", serif". Any step that fails gives an empty string.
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
    // No digits, or more than six, gives up.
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
        // The entry must not be followed by another digit, so looking for \f1 does not stop at
        // \f10.
        if (after < rtf.size() && !(rtf[after] >= '0' && rtf[after] <= '9'))
            break;
    }
    // The entry: control words (its kind among them), groups such as {\*\falt ...}, the name
    // and a semicolon.
    QString name, generic;
    qsizetype i = at + entry.size();
    while (i < rtf.size() && rtf[i] != ';' && rtf[i] != '}') {
        const char c = rtf[i];
        // A nested group such as an alternative name is skipped whole by counting braces.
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
            // A control word takes lowercase letters, digits and '-', which covers its numeric
            // parameter; one space after it belongs to the word and is consumed.
            while (i < rtf.size() && ((rtf[i] >= 'a' && rtf[i] <= 'z') || rtf[i] == '-' ||
                                      (rtf[i] >= '0' && rtf[i] <= '9')))
                ++i;
            if (i == word) { // a control symbol: \~, \*, ...
                i += i < rtf.size() ? 1 : 0;
                continue;
            }
            const QByteArrayView w = rtf.sliced(word, i - word);
            // \froman gives serif, \fswiss sans-serif and \fmodern monospace; other kinds give no
            // generic family.
            if (w == "froman")
                generic = QStringLiteral("serif");
            else if (w == "fswiss")
                generic = QStringLiteral("sans-serif");
            else if (w == "fmodern")
                generic = QStringLiteral("monospace");
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
        } else {
            // Other bytes are the name, read as Latin-1; quotes and line breaks are dropped, and
            // the name stops growing at 256 characters.
            if (c != '"' && c != '\r' && c != '\n' && name.size() < 256)
                name.append(QChar::fromLatin1(c));
            ++i;
        }
    }
    name = name.trimmed();
    QStringList families;
    // Quotes keep a name with spaces or commas as one family when Families::resolve splits the
    // list.
    if (!name.isEmpty())
        families.append(u'"' + name + u'"');
    if (!generic.isEmpty())
        families.append(generic);
    return families.join(QLatin1String(", "));
}

QByteArray stylesFor(const QString &plainText, const QString &richText, const QString &ownFamily)
{
    // Returns nothing when either text is empty, the HTML is over the limit or holds no text, or
    // fewer than half the plain text's visible characters find a counterpart. With 100 visible and
    // 49 paired, the HTML is taken for different text.
    if (plainText.isEmpty() || richText.isEmpty() || richText.size() > kMaxRichText)
        return {};
    const StyledText rich = parseHtml(richText, ownFamily);
    if (rich.text.isEmpty())
        return {};
    const QList<qsizetype> match = align(plainText, rich.text);

    // Each plain character's style: its counterpart's; else the style around it.
    const qsizetype n = plainText.size();
    QList<qint32> style(n, -1);
    qsizetype visible = 0, matched = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (!ignorable(plainText[k].unicode()))
            ++visible;
        if (match[k] >= 0) {
            style[k] = rich.styleOf[match[k]];
            ++matched;
        }
    }
    if (matched == 0 || matched * 2 < visible)
        return {};
    // A line break goes with the smaller of the lines around it: a blank line before a
    // heading, or after one, is a body line. What follows the last break on the new line
    // goes with that line.
    auto smaller = [&rich](qint32 a, qint32 b) {
        if (a < 0)
            return b;
        if (b < 0)
            return a;
        return rich.styles[a].points < rich.styles[b].points ? a : b;
    };
    // Walks the gaps of unpaired characters and gives each gap styles from the paired characters
    // around it.
    qsizetype k = 0, prevMatch = -1;
    while (k < n) {
        if (match[k] >= 0) {
            prevMatch = k++;
            continue;
        }
        qsizetype end = k;
        bool allSpace = true;
        qsizetype firstBreak = -1, lastBreak = -1;
        while (end < n && match[end] < 0) {
            const char16_t c = plainText[end].unicode();
            allSpace = allSpace && ignorable(c);
            if (isBreak(c)) {
                if (firstBreak < 0)
                    firstBreak = end;
                lastBreak = end;
            }
            ++end;
        }
        // At least one character was paired, so every gap has a paired neighbour on one side or
        // the other, and every character ends up with a style.
        const qint32 after = end < n ? style[end] : -1;
        // Before the first matched character: the style of the rich text's own white space
        // in front of it (a leading blank line is not part of the heading that follows).
        qint32 before = prevMatch >= 0 ? style[prevMatch] : -1;
        // A leading gap containing a break looks back up to 64 rich characters from the first pair
        // for white space and takes its style, or the base style when none is found.
        if (before < 0 && firstBreak >= 0 && end < n) {
            before = 0;
            for (qsizetype q = match[end] - 1; q >= 0 && q >= match[end] - 64; --q)
                if (ignorable(rich.text[q].unicode())) {
                    before = rich.styleOf[q];
                    break;
                }
        }
        qint32 between = -1; // the style of the rich text's own white space here, if any
        // A gap of spaces or tabs between two pairs takes the style of the rich text's own white
        // space between them, where there is any.
        if (allSpace && firstBreak < 0 && prevMatch >= 0 && after >= 0) {
            for (qsizetype q = match[prevMatch] + 1; q < match[end]; ++q)
                if (ignorable(rich.text[q].unicode())) {
                    between = rich.styleOf[q];
                    break;
                }
        }
        // Breaks take the smaller style by point size. In "Title\n\nBody", with Title at 24 pt and
        // Body at 12 pt, both line breaks take Body's style.
        const qint32 breaks = smaller(before, after);
        for (qsizetype q = k; q < end; ++q) {
            qint32 s = before;
            if (between >= 0)
                s = between;
            // A separator of the program's own (a tab between cells) when smaller than the
            // text before it, or the rest of the line after the last break: the next text's.
            else if ((allSpace && firstBreak < 0 && after >= 0 && before >= 0 &&
                      rich.styles[after].points < rich.styles[before].points) ||
                     (firstBreak >= 0 && q > lastBreak))
                s = after;
            else if (firstBreak >= 0 && q >= firstBreak)
                s = breaks;
            // Where the choice came out -1, the neighbour that exists is used, before first.
            style[q] = s >= 0 ? s : (before >= 0 ? before : after);
        }
        k = end;
    }

    RunMaker maker;
    QHash<qint32, styl::Run> made;
    QList<styl::Run> runs;
    qint32 last = -1;
    // Equal neighbouring indexes make one run; made keeps the Run built for each index, so each
    // style is measured only once.
    for (qsizetype q = 0; q < n; ++q) {
        if (style[q] == last)
            continue;
        last = style[q];
        auto it = made.find(last);
        if (it == made.end())
            it = made.insert(last, maker.make(rich.styles[last]));
        styl::Run r = *it;
        r.start = qint32(q);
        if (!runs.isEmpty()) {
            styl::Run prev = runs.back();
            // Only the formatting is compared: different styles can give the same Run, such as
            // weights 700 and 900, and those merge into one run.
            prev.start = r.start;
            if (prev == r)
                continue;
        }
        // Once kMaxRuns runs exist, later text gets no runs of its own.
        if (runs.size() == styl::kMaxRuns)
            break;
        runs.append(r);
    }
    return styl::encode(runs);
}

} // namespace platform::richtext
