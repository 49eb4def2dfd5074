/*
 * Reads HTML into a StyledText: the text a browser would show, a style id for each of its
 * characters, the table of distinct styles, and the starts of blocks with their space above and
 * list markers. Parser::run walks the markup once and passes tags to open and close, which keep a
 * stack of open elements. Each element's style is computed from its parent's style, the tag's
 * defaults, rules gathered from style elements, and its own style attribute; results are cached
 * and deduplicated. Block margins collect in the pending fields and collapse until the next
 * visible text, where startBlock records one block. decodeHtml turns raw bytes into the string
 * that parseHtml reads.
 */
#include "richtext/html.h"

#include "platform/outsidetext.h"
#include "richtext/align.h"
#include "richtext/css.h"
#include "richtext/families.h"
#include "richtext/references.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace richtext {

namespace {

// Bounds on the work done: start tags beyond this depth push nothing, and no block starts are
// recorded beyond kMaxBlocks.
constexpr int kMaxDepth = 100000;   // open elements kept
constexpr int kMaxBlocks = 1 << 20; // block starts kept

// The longest name of the table that name starts with, as HTML reads "&notit;" as "\u00acit;".
const NamedReference *namedReference(const QByteArray &name)
{
    const NamedReference *begin = kNamedReferences, *end = begin + kNamedReferenceCount;
    // Tries prefixes from the longest down to two characters. The binary search needs the table
    // sorted in strcmp order. With "notit;" it tries "notit;", "notit" and "noti", and then "not".
    for (qsizetype length = name.size(); length >= 2; --length) {
        const QByteArray key = name.first(length);
        const NamedReference *it =
            std::lower_bound(begin, end, key, [](const NamedReference &r, const QByteArray &k) {
                return std::strcmp(r.name, k.constData()) < 0;
            });
        if (it != end && key == it->name)
            return it;
    }
    return nullptr;
}

// What a numeric reference stands for: as browsers read it, 0x80 to 0x9f as windows-1252.
char32_t numericReference(quint32 code)
{
    static const char16_t windows1252[32] = {
        0x20ac, 0x81,   0x201a, 0x192,  0x201e, 0x2026, 0x2020, 0x2021, 0x2c6,  0x2030, 0x160,
        0x2039, 0x152,  0x8d,   0x17d,  0x8f,   0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x2dc,  0x2122, 0x161,  0x203a, 0x153,  0x9d,   0x17e,  0x178};
    // Zero, values past U+10FFFF and surrogate halves become U+FFFD. The range 0x80 to 0x9f goes
    // through the 32-entry table; every other code stands for itself.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0xfffd;
    if (code >= 0x80 && code <= 0x9f)
        return windows1252[code - 0x80];
    return code;
}

// Decodes the character reference at html[i] ('&'); appends it to out and returns the index
// after it. In an attribute, a name without its semicolon before '=' or a letter or digit is
// text, as browsers keep "?a=1&copy=2" in a link.
qsizetype entity(QStringView html, qsizetype i, QString &out, bool inAttribute = false)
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
        while (k < html.size() && (digit = digitValue(html[k], hex)) >= 0) {
            // The value is clamped at 0x110000 as digits accumulate, so an overlong reference
            // cannot overflow; numericReference then turns it into U+FFFD.
            code = qMin<quint32>(code * (hex ? 16 : 10) + quint32(digit), 0x110000);
            ++k;
        }
        // When no digits follow "&#" or "&#x", only the '&' is written and reading resumes right
        // after it, so "&#;" stays text.
        if (k == digits) {
            out.append(u'&');
            return i + 1;
        }
        // The semicolon is optional, and it is consumed when present.
        if (k < html.size() && html[k] == u';')
            ++k;
        const char32_t c = numericReference(code);
        out.append(QString::fromUcs4(&c, 1));
        return k;
    }
    QByteArray name;
    // Collects up to 32 ASCII letters and digits. A following ';' joins the name for the lookup,
    // but k does not move past it, because the matched entry's length decides where reading
    // resumes.
    while (k < html.size() && k - i <= 32 && html[k].unicode() < 128 && html[k].isLetterOrNumber())
        name.append(char(html[k++].unicode()));
    if (k < html.size() && html[k] == u';')
        name.append(';');
    const NamedReference *r = name.isEmpty() ? nullptr : namedReference(name);
    if (r) {
        // after counts only the matched entry's characters. With "&notit;" reading resumes at
        // "it;", which is then read as text.
        const qsizetype after = i + 1 + qsizetype(std::strlen(r->name));
        const bool open = !QByteArrayView(r->name).endsWith(';');
        // In an attribute, a match without its semicolon that is followed by '=' or an ASCII
        // letter or digit is dropped, and the '&' is written as text.
        if (inAttribute && open && after < html.size() &&
            (html[after] == u'=' ||
             (html[after].unicode() < 128 && html[after].isLetterOrNumber())))
            r = nullptr;
        else {
            // An entry can stand for two code points; the second is written only when it is
            // nonzero.
            out.append(QString::fromUcs4(&r->first, r->second ? 2 : 1));
            return after;
        }
    }
    out.append(u'&');
    return i + 1;
}

QString decoded(QStringView value)
{
    // A value without '&' is copied unchanged. Otherwise each reference is decoded in attribute
    // mode.
    if (!value.contains(u'&'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] == u'&') {
            i = entity(value, i, out, true);
        } else {
            out.append(value[i]);
            ++i;
        }
    }
    return out;
}

// Thunderbird marks _underlined_ words of a plain-text message so.
const QHash<QString, QList<Declaration>> &readerClasses()
{
    // Built once. compute applies these classes before the page's rules and its style attribute,
    // so either can override them.
    static const QHash<QString, QList<Declaration>> classes{
        {QStringLiteral("moz-txt-underscore"),
         {{QStringLiteral("text-decoration"), QStringLiteral("underline")}}}};
    return classes;
}

struct Tag {
    QString name;                                  // lower case
    QList<std::pair<QString, QString>> attributes; // names in lower case, values decoded
    bool selfClosing = false;
    // attribute returns the first value with that name, or an empty string when the attribute is
    // absent. Use has to tell an empty value from a missing attribute.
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
    // Letters, digits and '-', ':', '_' and '.' make up a name, so "o:p" and "my-tag" are read
    // whole.
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

// Reads the tag that starts at html[i] ('<' and a letter); returns the index after its '>'.
qsizetype readTag(QStringView html, qsizetype i, Tag &tag)
{
    // For an end tag the caller passes the position of the '/', so the name is read from just
    // after it in the same way.
    qsizetype k = i + 1;
    const qsizetype nameStart = k;
    while (k < html.size() && isNameChar(html[k]))
        ++k;
    tag.name = html.sliced(nameStart, k - nameStart).toString().toLower();
    while (k < html.size()) {
        // Slashes between attributes are skipped like spaces. Only a '/' directly before '>' marks
        // the tag as self-closing.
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
        while (k < html.size() && html[k].isSpace())
            ++k;
        QString value;
        if (k < html.size() && html[k] == u'=') {
            ++k;
            while (k < html.size() && html[k].isSpace())
                ++k;
            if (k < html.size() && (html[k] == u'"' || html[k] == u'\'')) {
                const QChar q = html[k];
                // A quoted value runs to the matching quote. Without one, the value takes the rest
                // of the input and the tag ends there.
                const qsizetype end = html.indexOf(q, k + 1);
                const qsizetype stop = end < 0 ? html.size() : end;
                value = decoded(html.sliced(k + 1, stop - k - 1));
                k = end < 0 ? html.size() : end + 1;
            } else {
                const qsizetype vs = k;
                // An unquoted value ends only at white space or '>'.
                while (k < html.size() && !html[k].isSpace() && html[k] != u'>')
                    ++k;
                value = decoded(html.sliced(vs, k - vs));
            }
        }
        // Attributes past 64 are still read, so reading stays in step with the markup, but they
        // are not kept.
        if (tag.attributes.size() < 64)
            tag.attributes.append({std::move(name), std::move(value)});
    }
    // A tag without a '>' consumes the rest of the input.
    return html.size();
}

bool oneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A 64-bit hash of the UTF-16 units. It is used in place of names as the key for tag kinds, block
// defaults, open elements and style cache entries.
quint64 nameHash(QStringView name)
{
    quint64 h = 1469598103934665603ull;
    for (QChar c : name)
        h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}

// Bit flags, and one name can carry several. li is EndsParagraph, EndsItsLike and Scope; table is
// EndsParagraph, Scope and Frame.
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
    // Built once, on first use. The |= merges the flags of a name listed under several kinds, as
    // hr is under both Void and EndsParagraph.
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
    // A name that appears in no list has kind 0: it ends nothing and holds markup as usual.
    return it == kinds.end() ? 0 : it->second;
}

// Where an element's font size comes from, as browsers tell it to scale it for monospace.
enum class SizeFrom { Parent, Keyword, Relative, Length };

// Classifies how a font-size was given, so compute can decide whether monospace scaling applies.
// "x-large" is Keyword, "1.5em" and "smaller" are Relative, "2rem" and "12px" are Length, and
// "inherit" is Parent. rem is checked inside the em branch because it also ends in "em".
SizeFrom sizeFrom(QStringView value)
{
    const QStringView v = withoutImportant(value);
    if (v.compare(u"smaller", Qt::CaseInsensitive) == 0 ||
        v.compare(u"larger", Qt::CaseInsensitive) == 0)
        return SizeFrom::Relative;
    if (v.endsWith(u"small", Qt::CaseInsensitive) || v.endsWith(u"large", Qt::CaseInsensitive) ||
        v.compare(u"medium", Qt::CaseInsensitive) == 0)
        return SizeFrom::Keyword;
    if (v.endsWith(u"em", Qt::CaseInsensitive) || v.endsWith(u'%') ||
        v.endsWith(u"ex", Qt::CaseInsensitive) || v.endsWith(u"ch", Qt::CaseInsensitive))
        return v.endsWith(u"rem", Qt::CaseInsensitive) ? SizeFrom::Length : SizeFrom::Relative;
    if (v.compare(u"inherit", Qt::CaseInsensitive) == 0)
        return SizeFrom::Parent;
    return SizeFrom::Length;
}

// Browsers use their fixed font's size only for the generic monospace named alone: not for
// "Courier, monospace", nor "monospace, monospace".
bool monospaceAlone(QStringView families)
{
    return withoutImportant(families).compare(u"monospace", Qt::CaseInsensitive) == 0;
}

// Scales a size taken from the defaults for monospace text: 12 pt becomes 9.75 pt.
constexpr float kMonospaceScale = 13.0f / 16.0f;

// Unset means no type was given, so the defaults apply. None is a type that was given explicitly
// and draws no marker.
enum class ListType : qint8 {
    Unset,
    None,
    Disc,
    Circle,
    Square,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman
};

ListType listTypeNamed(QStringView word)
{
    static const std::pair<const char16_t *, ListType> names[] = {
        {u"none", ListType::None},
        {u"disc", ListType::Disc},
        {u"circle", ListType::Circle},
        {u"square", ListType::Square},
        {u"decimal", ListType::Decimal},
        {u"lower-alpha", ListType::LowerAlpha},
        {u"lower-latin", ListType::LowerAlpha},
        {u"upper-alpha", ListType::UpperAlpha},
        {u"upper-latin", ListType::UpperAlpha},
        {u"lower-roman", ListType::LowerRoman},
        {u"upper-roman", ListType::UpperRoman}};
    for (const auto &[name, type] : names)
        if (word.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return type;
    return ListType::Unset;
}

// An ol's or li's type attribute: "1", "a", "A", "i", "I"; a ul's: the bullet's name.
ListType listTypeAttribute(const QString &value)
{
    // The single-letter forms are compared case-sensitively, because "a" and "A" differ. Any other
    // value is read as a bullet or style name.
    if (value == u"1")
        return ListType::Decimal;
    if (value == u"a")
        return ListType::LowerAlpha;
    if (value == u"A")
        return ListType::UpperAlpha;
    if (value == u"i")
        return ListType::LowerRoman;
    if (value == u"I")
        return ListType::UpperRoman;
    return listTypeNamed(value.trimmed());
}

QString roman(int n)
{
    static const std::pair<int, const char *> digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    // Works greedily from the largest value: 1994 takes m, cm, xc and iv and gives "mcmxciv".
    QString out;
    for (const auto &[value, letters] : digits)
        for (; n >= value; n -= value)
            out += QLatin1String(letters);
    return out;
}

// The marker browsers draw before a list item: its number in the list's style, or the bullet.
QString markerText(ListType type, qint64 number)
{
    switch (type) {
    case ListType::Unset:
    case ListType::None:
        return {};
    case ListType::Disc:
        return QStringLiteral("\u2022");
    case ListType::Circle:
        return QStringLiteral("\u25e6");
    case ListType::Square:
        return QStringLiteral("\u25aa");
    default:
        break;
    }
    QString text;
    // As browsers do, numbers the style cannot write (0 and below in letters, past 3999 in
    // Roman numerals) are written in decimal.
    if ((type == ListType::LowerAlpha || type == ListType::UpperAlpha) && number > 0) {
        // Letters count in base 26 with no zero digit. 26 gives "z". For 27, (27 - 1) mod 26 is 0,
        // giving 'a'; then (27 - 1) / 26 is 1, which gives 'a' again, so the result is "aa".
        for (qint64 n = number; n > 0; n = (n - 1) / 26)
            text.prepend(QChar(u'a' + char16_t((n - 1) % 26)));
    } else if ((type == ListType::LowerRoman || type == ListType::UpperRoman) && number > 0 &&
               number < 4000) {
        text = roman(int(number));
    } else {
        text = QString::number(number);
    }
    // Upper-case styles are built in lower case and then converted, and every numbered marker ends
    // in '.'. So 4 in UpperRoman gives "IV.".
    if (type == ListType::UpperAlpha || type == ListType::UpperRoman)
        text = text.toUpper();
    return text + u'.';
}

enum class BlockKind { None, Plain, List, Item, Cell, Table };

// The block kind and default margin a tag opens with. The default, kind None, means the tag is not
// a block.
struct BlockDefault {
    BlockKind kind = BlockKind::None;
    float em = 0; // the browsers' own top and bottom margins, in ems of the element's font
};

BlockDefault blockDefault(quint64 hash)
{
    static const std::unordered_map<quint64, BlockDefault> defaults = [] {
        std::unordered_map<quint64, BlockDefault> d;
        auto add = [&d](std::initializer_list<const char *> names, BlockKind kind, float em) {
            for (const char *n : names)
                d[nameHash(QString::fromLatin1(n))] = {kind, em};
        };
        add({"p", "pre", "blockquote", "figure", "dl", "listing", "xmp"}, BlockKind::Plain, 1);
        // Heading margins are ems of the heading's own font. h1 in 12 pt text is 24 pt, so 0.67 em
        // is about 16 pt above and below.
        add({"h1"}, BlockKind::Plain, 0.67f);
        add({"h2"}, BlockKind::Plain, 0.83f);
        add({"h3"}, BlockKind::Plain, 1);
        add({"h4"}, BlockKind::Plain, 1.33f);
        add({"h5"}, BlockKind::Plain, 1.67f);
        add({"h6"}, BlockKind::Plain, 2.33f);
        add({"div", "dt", "dd", "tr", "section", "article", "header", "footer", "nav", "aside",
             "address", "body"},
            BlockKind::Plain, 0);
        // Lists get 1 em, but openBlock drops it for a list nested inside another.
        add({"ul", "ol", "menu", "dir"}, BlockKind::List, 1);
        add({"li"}, BlockKind::Item, 0);
        add({"td", "th"}, BlockKind::Cell, 0);
        add({"table"}, BlockKind::Table, 0);
        return d;
    }();
    const auto it = defaults.find(hash);
    return it == defaults.end() ? BlockDefault() : it->second;
}

// What an element gives the blocks around it, besides its text's style.
struct BlockLook {
    float marginTop = -1; // points; below zero when not given
    float marginBottom = -1;
    ListType listType = ListType::Unset;
};

// Reads one HTML string in a single pass. run moves the result out, so each Parser serves for one
// run.
class Parser {
public:
    // Style 0 is the base style, with the given family when that family resolves. Text outside any
    // element uses it.
    Parser(QStringView html, const QString &ownFamily) : html_(html)
    {
        TextStyle own;
        if (!ownFamily.isEmpty())
            if (const auto f = families_.resolve(ownFamily))
                own.family = *f;
        out_.styles.append(own);
        styleIds_.insert(out_.styles[0], 0);
    }

    StyledText run()
    {
        // Half the markup's length is only a capacity guess for the text.
        out_.text.reserve(html_.size() / 2);
        out_.styleOf.reserve(html_.size() / 2);
        qsizetype i = 0;
        const qsizetype n = html_.size();
        while (i < n) {
            const QChar c = html_[i];
            if (c == u'<' && i + 1 < n) {
                const QChar d = html_[i + 1];
                // Handles comments, CDATA sections and doctype-like declarations.
                if (d == u'!') {
                    i = skipDeclaration(i);
                    continue;
                }
                if (d == u'?') {
                    const qsizetype end = html_.indexOf(u'>', i);
                    i = end < 0 ? n : end + 1;
                    continue;
                }
                // An end tag needs a letter after "</". Such a '<', like any '<' not followed by
                // '!', '?' or a letter, falls through and is read as text.
                if (d == u'/' && i + 2 < n && html_[i + 2].isLetter()) {
                    Tag tag;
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
            // buffer_ is cleared and reused for each reference, rather than building a new string
            // every time.
            if (c == u'&') {
                buffer_.clear();
                i = entity(html_, i, buffer_);
                addText(buffer_);
                continue;
            }
            // A text run goes up to the next '<' or '&'. It starts one past i, so a '<' that fell
            // through is included as text.
            qsizetype end = i + 1;
            while (end < n && html_[end] != u'<' && html_[end] != u'&')
                ++end;
            addText(html_.sliced(i, end - i));
            i = end;
        }
        return std::move(out_);
    }

private:
    // One open element: its name hash, its style id, whether its text is dropped, whether implied
    // ends stop at it, and what closing it must undo.
    struct Open {
        quint64 name; // its hash
        qint32 style;
        bool hidden;
        bool scope;
        bool list = false; // an ol or ul, with an entry in lists_
        bool cell = false;
        bool block = false;
        float marginBottom = 0;
    };

    // An open list, with the number its next item takes.
    struct List {
        bool ordered;
        ListType type;
        qint64 next;
    };

    // With no open elements, text has the base style and is shown.
    qint32 currentStyle() const { return stack_.isEmpty() ? 0 : stack_.back().style; }
    bool hidden() const { return !stack_.isEmpty() && stack_.back().hidden; }

    void addText(QStringView text)
    {
        // Text inside hidden elements is dropped entirely, so every offset into the text is an
        // offset of shown text.
        if (hidden() || text.isEmpty())
            return;
        // The white space between a table's rows and cells is layout, never printed: the
        // program's own separator (a tab, a line break) stands there in the plain text.
        if (!stack_.isEmpty() && (tagKind(stack_.back().name) & Frame) &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return ignorable(c.unicode()); }))
            return;
        // The block starts at the first visible character of this run, not at any leading white
        // space.
        if (blockAhead_) {
            const auto visible = std::find_if(text.begin(), text.end(),
                                              [](QChar c) { return !ignorable(c.unicode()); });
            if (visible != text.end())
                startBlock(out_.text.size() + (visible - text.begin()));
        }
        out_.text.append(text);
        // One style id per UTF-16 unit keeps styleOf exactly as long as the text.
        out_.styleOf.insert(out_.styleOf.size(), text.size(), currentStyle());
    }

    // The first visible character after a block's edge: where the block's own text starts.
    // Within a table's cells only the first cell's text takes the space above the table.
    void startBlock(qsizetype at)
    {
        // inTable becomes true once some cell's text has been seen while cells are open. After
        // that, later cells record a block only for a marker, and always with no space above.
        const bool inTable = cells_ > 0 && textInTable_;
        if (cells_ > 0)
            textInTable_ = true;
        // A block is recorded only when it carries something: a marker, or space above. A block
        // edge with zero margin leaves no entry.
        if (!pendingMarker_.isEmpty() || (pendingSpace_ > 0 && !inTable))
            if (out_.blocks.size() < kMaxBlocks)
                out_.blocks.append({at, inTable ? 0 : pendingSpace_, pendingMarker_});
        pendingSpace_ = 0;
        pendingMarker_.clear();
        blockAhead_ = false;
    }

    // A block's edge: its margin collapses with those around it, as browsers collapse them.
    void blockEdge(float margin)
    {
        // Adjoining margins collapse to the largest one. A paragraph's 12 pt bottom margin and the
        // next paragraph's 12 pt top margin make 12 pt, not 24.
        pendingSpace_ = qMax(pendingSpace_, margin);
        blockAhead_ = true;
    }

    qsizetype skipDeclaration(qsizetype i)
    {
        // An unclosed comment swallows the rest of the input.
        if (html_.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html_.indexOf(u"-->", i + 4);
            return end < 0 ? html_.size() : end + 3;
        }
        if (html_.sliced(i).startsWith(u"<![CDATA[")) {
            const qsizetype end = html_.indexOf(u"]]>", i + 9);
            // The content of a CDATA section is added as text.
            addText(html_.sliced(i + 9, (end < 0 ? html_.size() : end) - i - 9));
            return end < 0 ? html_.size() : end + 3;
        }
        const qsizetype end = html_.indexOf(u'>', i);
        return end < 0 ? html_.size() : end + 1;
    }

    // The text of an element that holds text, not markup, up to its end tag.
    qsizetype rawText(const QString &name, qsizetype i, QStringView *content)
    {
        // Without an end tag, the content runs to the end of the input.
        const qsizetype end = endTagAt(name, i);
        const qsizetype stop = end < 0 ? html_.size() : end;
        *content = html_.sliced(i, stop - i);
        if (end < 0)
            return html_.size();
        const qsizetype gt = html_.indexOf(u'>', end);
        return gt < 0 ? html_.size() : gt + 1;
    }

    // Where "</name" starts at or after from, or -1; each search for a missing one made once.
    qsizetype endTagAt(const QString &name, qsizetype from)
    {
        // noEndFrom_ keeps the position from which no "</name" was found. Any later search that
        // starts there or beyond must fail too, so it returns at once instead of scanning the rest
        // of the input again.
        if (const auto none = noEndFrom_.constFind(name);
            none != noEndFrom_.constEnd() && *none <= from)
            return -1;
        // The search is case-insensitive, so "</SCRIPT" ends a script.
        const qsizetype end = html_.indexOf(QStringLiteral("</") + name, from, Qt::CaseInsensitive);
        if (end < 0)
            noEndFrom_.insert(name, from);
        return end;
    }

    qsizetype open(const Tag &tag, qsizetype i)
    {
        const QString &name = tag.name;
        const quint64 hash = nameHash(name);
        const unsigned kind = tagKind(hash);
        // XML-style HTML closes an empty element in its start tag (<title/>): where no end tag
        // follows, it holds nothing, rather than the rest of the document.
        if ((kind & Raw) && tag.selfClosing && endTagAt(name, i) < 0)
            return i;
        // The content of a raw element is not parsed. style feeds the rule table, textarea and xmp
        // become text, and the others, such as script, are dropped.
        if (kind & Raw) {
            QStringView content;
            i = rawText(name, i, &content);
            if (name == u"style")
                addRules(content);
            else if (name == u"textarea" || name == u"xmp")
                addText(content);
            return i;
        }
        // A block start ends an open p, and a new li, td or similar element ends the open one of
        // its kind. Both happen before the new element is pushed.
        if (kind & EndsParagraph)
            closeImplied(paragraph_);
        if (kind & EndsItsLike)
            closeImplied(hash);
        // Void and self-closing elements push nothing, so they get no style and no block of their
        // own; <div/> opens no div.
        if ((kind & Void) || tag.selfClosing)
            return i;
        // Past kMaxDepth the element is ignored. Its end tag can still close an open ancestor with
        // the same name.
        if (stack_.size() >= kMaxDepth)
            return i;
        // Hiddenness is inherited from the parent. head, template and a hidden attribute hide an
        // element too, and styleOf can add display:none or visibility:hidden.
        bool isHidden = hidden() || name == u"head" || name == u"template" || tag.has("hidden");
        BlockLook look;
        const qint32 style = styleOf(tag, &isHidden, &look);
        Open entry{hash, style, isHidden, bool(kind & Scope)};
        // Hidden elements open no block, so their margins and markers never reach the text.
        if (!isHidden)
            openBlock(tag, blockDefault(hash), look, out_.styles[style].points, entry);
        stack_.append(entry);
        // openCount_ lets close and closeImplied tell at once whether any element of a given name
        // is open.
        ++openCount_[hash];
        return i;
    }

    void close(quint64 name)
    {
        // An end tag with no open element of its name is ignored.
        auto it = openCount_.find(name);
        if (it == openCount_.end() || *it == 0)
            return;
        // Pops up to and including the nearest element with that name, closing each block on the
        // way. So "<b><i>x</b>" closes the i as well.
        while (!stack_.isEmpty()) {
            const Open top = stack_.takeLast();
            --openCount_[top.name];
            closeBlock(top);
            if (top.name == name)
                break;
        }
    }

    // The browsers' own margins of the blocks whose space Tapsel prints, in ems of the
    // element's font; where the page sets one, the page's.
    void openBlock(const Tag &tag, BlockDefault block, const BlockLook &look, float points,
                   Open &entry)
    {
        // An element with no block kind and no margins from the page is not a block at all.
        if (block.kind == BlockKind::None && look.marginTop < 0 && look.marginBottom < 0)
            return;
        const QString &name = tag.name;
        const bool isList = block.kind == BlockKind::List;
        if (isList && !lists_.isEmpty())
            block.em = 0; // a list within a list has no margins
        entry.block = true;
        // A margin the page sets wins. Otherwise the default em is taken of this element's own
        // font, so 1 em on a 12 pt p is 12 pt.
        const float top = look.marginTop >= 0 ? look.marginTop : block.em * points;
        entry.marginBottom = look.marginBottom >= 0 ? look.marginBottom : block.em * points;
        blockEdge(top);
        // cells_ counts open cells. A table opened outside any cell resets textInTable_, so the
        // text of its first cell takes the pending space.
        if (block.kind == BlockKind::Cell) {
            entry.cell = true;
            ++cells_;
        } else if (block.kind == BlockKind::Table && cells_ == 0) {
            textInTable_ = false;
        }
        // Only 64 lists are tracked. A deeper list is still a block but has no lists_ entry, so
        // its items continue the numbering of the innermost tracked list.
        if (isList && lists_.size() < 64) {
            ListType type = look.listType;
            if (type == ListType::Unset && tag.has("type"))
                type = listTypeAttribute(tag.attribute("type"));
            const bool ordered = name == u"ol";
            // When neither CSS nor an attribute gives a type, ol is decimal, and ul bullets change
            // with nesting: disc, then circle, then square for every deeper level.
            if (type == ListType::Unset)
                type = ordered              ? ListType::Decimal
                       : lists_.isEmpty()   ? ListType::Disc
                       : lists_.size() == 1 ? ListType::Circle
                                            : ListType::Square;
            bool ok = false;
            const qint64 start = tag.attribute("start").trimmed().toLongLong(&ok);
            // start defaults to 1 and is clamped to plus or minus a billion, so next + 1 cannot
            // overflow.
            lists_.append({ordered, type, ok ? qBound<qint64>(-1e9, start, 1e9) : 1});
            entry.list = true;
        } else if (block.kind == BlockKind::Item) {
            // An item takes its list's type, then a CSS list-style type, then its own type
            // attribute. Outside any list it is a disc numbered 1.
            ListType type = lists_.isEmpty() ? ListType::Disc : lists_.back().type;
            if (look.listType != ListType::Unset)
                type = look.listType;
            else if (tag.has("type"))
                if (const ListType t = listTypeAttribute(tag.attribute("type"));
                    t != ListType::Unset)
                    type = t;
            qint64 number = lists_.isEmpty() ? 1 : lists_.back().next;
            bool ok = false;
            // A value attribute restarts the numbering from that value. Within <ol start="3">, the
            // items give 3, then 10 for value="10", then 11.
            if (const qint64 value = tag.attribute("value").trimmed().toLongLong(&ok); ok)
                number = qBound<qint64>(-1e9, value, 1e9);
            if (!lists_.isEmpty())
                lists_.back().next = number + 1;
            // The marker waits in pendingMarker_ until the item's first visible text.
            pendingMarker_ = markerText(type, number);
        }
    }

    void closeBlock(const Open &entry)
    {
        if (!entry.block)
            return;
        // A closing block adds its bottom margin to the pending space. The list and cell counts
        // are undone only for entries that raised them.
        blockEdge(entry.marginBottom);
        if (entry.list && !lists_.isEmpty())
            lists_.removeLast();
        if (entry.cell)
            --cells_;
    }

    // An element that a new one of its kind (or a block, for a paragraph) ends.
    void closeImplied(quint64 name)
    {
        // Looks at most 16 elements down the stack and stops at a Scope element. In
        // <ul><li>a<ul><li>, the inner li meets the inner ul first, so the outer li stays open.
        if (openCount_.value(name) == 0)
            return;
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
        // Comments are removed first. An unclosed comment drops the rest of the sheet.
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
        // At most 4096 distinct selectors are kept. A body without '}' runs to the end of the
        // sheet and ends it.
        while (!rest.isEmpty() && rules_.size() < 4096) {
            const qsizetype open = rest.indexOf(u'{');
            if (open < 0)
                break;
            const QStringView selectors = rest.first(open).trimmed();
            if (selectors.startsWith(u'@')) { // @media, @page and the like: skipped whole
                // Skips the at-rule up to its matching brace, counting nested braces, so rules
                // inside @media are never read.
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
            // Each selector of a group gets the same declarations. They are merged into that key's
            // list by addDeclaration, so later rules override earlier ones.
            for (QStringView s : selectors.split(u',')) {
                QString key = s.trimmed().toString().toLower();
                // a:link and a:visited are links; any other pseudo-class, and combinators,
                // say more about the element than a name and classes can.
                key.remove(QLatin1String(":link"));
                key.remove(QLatin1String(":visited"));
                // Only plain keys remain: a tag name, ".class" or "tag.class". "a:link" becomes
                // "a", while "div p" and "#id" are skipped.
                if (key.isEmpty() || key.contains(u' ') || key.contains(u'>') ||
                    key.contains(u'+') || key.contains(u'~') || key.contains(u':') ||
                    key.contains(u'[') || key.contains(u'#') || key.contains(u'*'))
                    continue;
                QList<Declaration> &rule = rules_[key];
                for (const Declaration &d : decls)
                    addDeclaration(rule, d);
            }
            if (close < 0)
                break;
            rest = rest.sliced(close + 1);
        }
        // Cached styles may depend on the old rules, so the cache is emptied.
        cache_.clear();
    }

    qint32 styleOf(const Tag &tag, bool *isHidden, BlockLook *look)
    {
        const qint32 parent = currentStyle();
        // key_ is a reused buffer. The parent's style id goes in as two 16-bit units, so the same
        // tag under different parents gets different keys.
        QString &key = key_;
        key.clear();
        key.append(QChar(char16_t(parent & 0xffff))).append(QChar(char16_t(parent >> 16)));
        key.append(tag.name);
        // Only the attributes that compute reads take part, each written as a separator, its name,
        // '=' and its value.
        for (const auto &[n, v] : tag.attributes)
            if (n == u"style" || n == u"class" || n == u"face" || n == u"size" || n == u"color" ||
                n == u"href")
                key.append(u'\x1f').append(n).append(u'=').append(v);
        const quint64 hash = nameHash(key);
        // The hash finds the entry and the full key confirms it, so a hash collision costs only a
        // recompute.
        if (const auto it = cache_.find(hash); it != cache_.end() && it->second.key == key) {
            *isHidden = *isHidden || it->second.hide;
            *look = it->second.look;
            return it->second.style;
        }
        bool hide = false;
        const TextStyle s = compute(tag, out_.styles[parent], &hide, look);
        qint32 id;
        // Equal styles share one id through styleIds_, so the style table holds each distinct
        // style once.
        if (const auto it = styleIds_.constFind(s); it != styleIds_.constEnd()) {
            id = *it;
        } else {
            id = qint32(out_.styles.size());
            out_.styles.append(s);
            styleIds_.insert(s, id);
        }
        // The whole cache is dropped past 8192 entries, which bounds its size.
        if (cache_.size() > 8192)
            cache_.clear();
        cache_[hash] = {key, id, hide, *look};
        *isHidden = *isHidden || hide;
        return id;
    }

    TextStyle compute(const Tag &tag, const TextStyle &parent, bool *hide, BlockLook *look)
    {
        // The style starts as the parent's, so everything not set here is inherited.
        TextStyle s = parent;
        const QString &name = tag.name;
        bool ownUnderline = false;
        SizeFrom size = SizeFrom::Parent;
        // The tag's own defaults come first. th is bold like b, and bolder steps up from the
        // parent's weight, for example from 400 to 700.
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
            // Heading sizes scale the parent's size: h2 in 12 pt text is 18 pt.
            s.points = parent.points * factor[name[1].unicode() - '1'];
            size = SizeFrom::Relative;
            s.weight = *fontWeight(u"bolder", parent.weight);
        } else if (name == u"small" || name == u"sub" || name == u"sup") {
            s.points = parent.points / 1.2f;
            size = SizeFrom::Relative;
            // sub and sup also shift the text; small only shrinks it.
            if (name != u"small")
                s.shift = name == u"sup" ? 1 : -1;
        } else if (oneOf(name, {"ul", "ol", "menu", "dir"})) {
            // Each nested list adds one level, capped at 100.
            s.listLevel = qint8(qMin(parent.listLevel + 1, 100));
        } else if (name == u"big") {
            s.points = parent.points * 1.2f;
            size = SizeFrom::Relative;
        } else if (oneOf(name, {"code", "kbd", "samp", "tt", "pre", "listing", "plaintext"})) {
            s.family = kCourier;
            s.monospace = true;
        } else if (name == u"font") {
            if (const QString face = tag.attribute("face"); !face.isEmpty()) {
                if (const auto f = families_.resolve(face))
                    s.family = *f;
                s.monospace = monospaceAlone(face);
            }
            if (const QString number = tag.attribute("size").trimmed(); !number.isEmpty()) {
                bool ok = false;
                int n = number.toInt(&ok);
                if (ok) {
                    // A signed size is relative to 3. "+1" gives 4, which is 18 px or 13.5 pt.
                    // "-9" is clamped to -7, giving -4, which is raised to index 1, 10 px.
                    if (number.startsWith(u'+') || number.startsWith(u'-'))
                        n = qBound(-7, n, 7) + 3; // relative to 3, kept from overflowing
                    static const int px[] = {10, 13, 16, 18, 24, 32, 48};
                    s.points = px[qBound(1, n, 7) - 1] * 0.75f;
                    size = SizeFrom::Keyword;
                }
            }
            if (const QString color = tag.attribute("color"); !color.isEmpty()) {
                QColor c = cssColor(color);
                // A bare six-digit colour such as "ff0000" is retried with a '#' in front.
                if (!c.isValid() && color.size() == 6)
                    c = cssColor(QString(u'#' + color));
                if (c.isValid())
                    s.color = c.rgba();
            }
        }
        bool decorationSet = false;
        QString marginTop, marginBottom; // resolved once the element's font size is known
        // Margin and list-style declarations go to the block look; all others go to the text
        // style. Since each one assigns its value, later sources win.
        auto apply = [&](const QList<Declaration> &decls) {
            for (const Declaration &d : decls) {
                if (d.property.startsWith(u"margin") || d.property.startsWith(u"list-style"))
                    blockDeclaration(d, &marginTop, &marginBottom, look);
                else
                    declare(d, parent, s, &ownUnderline, &decorationSet, hide, &size);
            }
        };
        // Each class once, however often the element names it.
        QStringList classes;
        // Class names are lower-cased and duplicates removed, so each rule applies once.
        for (QStringView c : QStringView(tag.attribute("class")).split(u' ', Qt::SkipEmptyParts))
            classes.append(c.toString().toLower());
        classes.removeDuplicates();
        for (const QString &cls : std::as_const(classes))
            if (const auto it = readerClasses().constFind(cls); it != readerClasses().constEnd())
                apply(*it);
        // The order sets precedence: reader classes, then rules for the tag name, then ".cls" and
        // "tag.cls" for each class, and the style attribute last.
        if (!rules_.isEmpty()) {
            apply(rules_.value(name));
            for (const QString &cls : std::as_const(classes)) {
                apply(rules_.value(u'.' + cls));
                apply(rules_.value(name + u'.' + cls));
            }
        }
        if (const QString inline_ = tag.attribute("style"); !inline_.isEmpty())
            apply(declarations(inline_));
        // Underline is inherited, so a child's text-decoration:none does not remove its parent's
        // underline.
        s.underline = parent.underline || ownUnderline;
        // Margins in ems are the element's own font's. A negative one would pull blocks
        // together, which lines of the plain text never are: none.
        auto margin = [&s](const QString &value) {
            const QString v = value.trimmed();
            // fontSize refuses a bare "0" for lack of a unit, so it is checked here. An unreadable
            // margin such as "auto" gives -1, which keeps the default. "1.5em" on a 10 pt font
            // gives 15 pt, and no margin exceeds 720 pt.
            if (v.startsWith(u'-') || v == u"0")
                return 0.0f;
            const auto pt = v.isEmpty() ? std::nullopt : fontSize(v, s.points);
            return pt ? qMin(*pt, 720.0f) : -1.0f;
        };
        look->marginTop = margin(marginTop);
        look->marginBottom = margin(marginBottom);
        // As browsers do: a size of their default's (a keyword, or relative to one) is their
        // fixed font's for monospace text.
        s.absoluteSize =
            size == SizeFrom::Length || (size != SizeFrom::Keyword && parent.absoluteSize);
        // A size is absolute when given as a length, and it stays absolute in children unless a
        // keyword resets it. Only sizes that are not absolute are rescaled: a keyword size is
        // scaled for monospace text, and any other size changes by 13/16 whenever monospace
        // switches on, or back whenever it switches off. So <code> in 12 pt text gets 9.75 pt, and
        // a span inside it that sets a serif family returns to 12 pt.
        if (!s.absoluteSize) {
            if (size == SizeFrom::Keyword && s.monospace)
                s.points *= kMonospaceScale;
            else if (size != SizeFrom::Keyword && s.monospace != parent.monospace)
                s.points = s.monospace ? s.points * kMonospaceScale : s.points / kMonospaceScale;
        }
        return s;
    }

    void declare(const Declaration &d, const TextStyle &parent, TextStyle &s, bool *ownUnderline,
                 bool *decorationSet, bool *hide, SizeFrom *size)
    {
        const QString &p = d.property;
        // inherit and currentcolor take the parent's colour. An unreadable colour leaves the
        // current one.
        if (p == u"color") {
            const QStringView v = withoutImportant(d.value);
            if (v.compare(u"inherit", Qt::CaseInsensitive) == 0 ||
                v.compare(u"currentcolor", Qt::CaseInsensitive) == 0) {
                s.color = parent.color;
            } else {
                const QColor c = cssColor(v);
                if (c.isValid())
                    s.color = c.rgba();
            }
        } else if (p == u"font-size") {
            // font-size also records how the size was given, for the monospace rule in compute.
            if (const auto pt = fontSize(d.value, parent.points)) {
                s.points = *pt;
                *size = sizeFrom(d.value);
            }
        } else if (p == u"font-weight") {
            if (const auto w = fontWeight(d.value, parent.weight))
                s.weight = *w;
        } else if (p == u"font-style") {
            const QStringView v = withoutImportant(d.value);
            if (v.startsWith(u"italic", Qt::CaseInsensitive) ||
                v.startsWith(u"oblique", Qt::CaseInsensitive))
                s.italic = true;
            else if (v.compare(u"normal", Qt::CaseInsensitive) == 0)
                s.italic = false;
        } else if (p == u"text-decoration" || p == u"text-decoration-line") {
            // underline wins over the other words. none, line-through or overline clear only this
            // element's own underline.
            const QString v = d.value.toLower();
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
            // inherit keeps the parent's monospace flag. Any other list sets the flag only when it
            // is the generic monospace alone.
            if (withoutImportant(d.value).compare(u"inherit", Qt::CaseInsensitive) != 0)
                s.monospace = monospaceAlone(d.value);
        } else if (p == u"font") {
            shorthand(d.value, parent, s, size);
        } else if (p == u"display") {
            // display:none, and visibility hidden or collapse, hide the element and everything
            // inside it.
            if (withoutImportant(d.value).compare(u"none", Qt::CaseInsensitive) == 0)
                *hide = true;
        } else if (p == u"vertical-align") {
            const QStringView v = withoutImportant(d.value);
            if (v.compare(u"super", Qt::CaseInsensitive) == 0)
                s.shift = 1;
            else if (v.compare(u"sub", Qt::CaseInsensitive) == 0)
                s.shift = -1;
        } else if (p == u"visibility") {
            const QStringView v = withoutImportant(d.value);
            if (v.compare(u"hidden", Qt::CaseInsensitive) == 0 ||
                v.compare(u"collapse", Qt::CaseInsensitive) == 0)
                *hide = true;
        }
    }

    // margin, margin-top, margin-bottom, list-style, list-style-type.
    static void blockDeclaration(const Declaration &d, QString *top, QString *bottom,
                                 BlockLook *look)
    {
        const QString &p = d.property;
        const QStringView v = withoutImportant(d.value);
        if (p == u"margin-top") {
            *top = v.toString();
        } else if (p == u"margin-bottom") {
            *bottom = v.toString();
        } else if (p == u"margin") {
            // In the margin shorthand, one or two values set top and bottom both to the first
            // value, while three or four take top from the first value and bottom from the third.
            // "10px 20px 5px" gives 10px and 5px.
            const QList<QStringView> sides = splitOutside(v, u' ');
            QList<QStringView> given;
            for (QStringView side : sides)
                if (!side.isEmpty())
                    given.append(side);
            if (given.isEmpty())
                return;
            *top = given[0].toString();
            *bottom = given.value(given.size() >= 3 ? 2 : 0).toString();
        } else if (p == u"list-style-type" || p == u"list-style") {
            // The last word that names a list type wins, so "square inside" is square.
            for (QStringView word : splitOutside(v, u' '))
                if (const ListType t = listTypeNamed(word); t != ListType::Unset)
                    look->listType = t;
        }
    }

    // font: [style] [variant] [weight] [stretch] size[/line-height] family, family...
    void shorthand(const QString &value, const TextStyle &parent, TextStyle &s, SizeFrom *size)
    {
        QStringView v = withoutImportant(value);
        const QList<QStringView> words = splitOutside(v, u' ');
        qsizetype at = 0;
        for (const QStringView &word : words) {
            // at is the offset just past the current word. Once the size is found, the family list
            // starts there.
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
            // A word counts as a size only if it parses and either starts with a digit or '.' or
            // is longer than four characters, like "x-large". In "12px/1.5" the size is 12px and
            // the line height is ignored.
            if (const auto pt =
                    sizePart.isEmpty() ? std::nullopt : fontSize(sizePart, parent.points);
                pt &&
                (sizePart.front().isDigit() || sizePart.front() == u'.' || sizePart.size() > 4)) {
                s.points = *pt;
                *size = sizeFrom(sizePart);
                // Everything after the size is the family list, and the shorthand ends there.
                // "italic bold 14px Georgia, serif" gives italic, weight 700, 10.5 pt and the
                // family resolved from "Georgia, serif".
                if (const auto f = families_.resolve(v.sliced(at)))
                    s.family = *f;
                s.monospace = monospaceAlone(v.sliced(at));
                return;
            }
            // Any other word that reads as a weight, except "normal", sets the weight. "700" fails
            // as a size for lack of a unit and is read here instead.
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
        BlockLook look;
    };
    QList<List> lists_;
    float pendingSpace_ = 0;  // points, the collapsed margins since the last text
    QString pendingMarker_;   // the marker of a list item whose text has not yet begun
    bool blockAhead_ = false; // a block's edge passed since the last visible text
    int cells_ = 0;           // table cells open
    bool textInTable_ = false;
    QList<Open> stack_;
    // Counts of open elements by name hash, kept in step with stack_.
    QHash<quint64, int> openCount_;
    const quint64 paragraph_ = nameHash(u"p");
    // A reused buffer for styleOf's cache key.
    QString key_;
    QHash<TextStyle, qint32> styleIds_;
    // styleOf's cache, keyed by the hash of the key.
    std::unordered_map<quint64, Cached> cache_;
    QHash<QString, QList<Declaration>> rules_;
    QHash<QString, qsizetype> noEndFrom_; // raw text elements: no end tag from here on
    Families families_;
};

} // namespace

// Hashes every field, so equal styles fall together in styleIds_.
size_t qHash(const TextStyle &s, size_t seed)
{
    return qHashMulti(seed, s.points, s.weight, s.italic, s.underline, s.color, s.family,
                      s.monospace, s.absoluteSize, s.shift, s.listLevel);
}

QString decodeHtml(QByteArrayView bytes)
{
    // Trailing pairs of zero bytes are removed before the encoding is guessed.
    while (bytes.size() >= 2 && bytes.endsWith(QByteArrayView("\0\0", 2)))
        bytes.chop(2);
    if (bytes.size() >= 2) {
        const uchar b0 = uchar(bytes[0]), b1 = uchar(bytes[1]);
        // UTF-16 is recognised by a byte-order mark or by a zero in one of the first two bytes.
        // ASCII markup in UTF-16 starts "<\0" when little-endian and "\0<" when big-endian.
        const bool le = (b0 == 0xff && b1 == 0xfe) || (b0 != 0 && b1 == 0);
        const bool be = (b0 == 0xfe && b1 == 0xff) || (b0 == 0 && b1 != 0);
        if (le || be) {
            QStringDecoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            // An odd last byte is dropped, and zero characters left at the end are removed.
            QString text = utf16(bytes.first(bytes.size() & ~qsizetype(1)));
            while (text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        }
    }
    // For 8-bit text, single trailing zero bytes are removed too.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    // encodingForHtml reads a byte-order mark or a charset declaration. A charset other than UTF-8
    // is decoded with Qt's decoder.
    const auto encoding = QStringConverter::encodingForHtml(bytes);
    if (encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding);
        return decoder(bytes);
    }
    // UTF-8, or a charset Qt cannot decode: Latin-1 is the nearest of those when UTF-8 fails.
    return platform::fromUtf8OrLatin1(bytes);
}

StyledText parseHtml(const QString &html, const QString &ownFamily)
{
    // Input longer than kMaxRichText characters is cut off before parsing.
    return Parser(QStringView(html).first(qMin(html.size(), kMaxRichText)), ownFamily).run();
}

bool fromLibreOffice(QStringView html)
{
    // Only the first 4096 characters are searched, for a content attribute whose value begins with
    // one of the two names checked below.
    const QStringView head = html.first(qMin<qsizetype>(html.size(), 4096));
    return head.contains(u"content=\"LibreOffice", Qt::CaseInsensitive) ||
           head.contains(u"content=\"OpenOffice", Qt::CaseInsensitive);
}

} // namespace richtext
