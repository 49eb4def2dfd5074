/*
 * Turns RTF bytes into StyledText in one pass over the bytes. Reader walks them once: braces push
 * and pop a copy of State, control words change that State or its destination, and text bytes are
 * buffered and decoded together in the code page \ansicpg names. Font and colour table entries are
 * collected as they are read, and each character put into out gets a style index shared by equal
 * styles. rtfDefaultFamily reads only a document's head and stops at its first visible character;
 * parseRtf reads everything and shifts the indices so that style 0 is the default TextStyle.
 */
#include "richtext/rtf.h"

#include "richtext/families.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace richtext {

namespace {

constexpr qsizetype kMaxRtf = 64 * 1024 * 1024; // bytes read of one document
// The bytes rtfDefaultFamily hands its reader; a \deff or a font entry past them is not seen.
constexpr qsizetype kFontTableHead = 64 * 1024; // where the font table of a document is
// Past this depth groups are still counted, but no State is pushed for them, so what such a group
// sets stays in force after it closes.
constexpr int kMaxGroups = 10000;               // open groups kept
// Both byte() and flush() keep a name within this length.
constexpr int kMaxName = 256;                   // characters of a font's name

// Only Text reaches out; FontTable and ColourTable feed the tables, and Skip drops its text.
enum class Destination { Text, FontTable, ColourTable, Skip };

// What a group has set: each group starts with its parent's.
struct State {
    // Inherited like the rest, so a group nested in a table or skipped group stays there unless a
    // control word switches it.
    Destination destination = Destination::Text;
    // styleFor replaces -1 with defaultFont_.
    int font = -1;       // -1: the document's default font
    // Half points: 24 is 12 points.
    int halfPoints = 24; // \fs
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool shifted = false;     // superscript or subscript
    bool hidden = false;      // \v
    int colour = 0;           // \cf: an index into the colour table, 0 the automatic colour
    int skipAfterUnicode = 1; // \uc
};

struct Font {
    QString name;
    QString generic; // the CSS generic family of its kind
    QByteArray codec;
    // Quotes the name and adds the generic kind: "Liberation Serif" of kind serif gives
    // "\"Liberation Serif\", serif". A missing part is left out; with neither part the result is
    // empty.
    QString family() const
    {
        QStringList families;
        if (!name.isEmpty())
            families.append(u'"' + name + u'"');
        if (!generic.isEmpty())
            families.append(generic);
        return families.join(QLatin1String(", "));
    }
};

// Destinations whose text is no part of the document's text.
bool skipped(QByteArrayView word)
{
    static const QList<QByteArrayView> words{
        "stylesheet", "info",      "pict",         "object",
        "fldinst",    "header",    "headerl",      "headerr",
        "headerf",    "footer",    "footerl",      "footerr",
        "footerf",    "footnote",  "listtable",    "listoverridetable",
        "revtbl",     "filetbl",   "rsidtbl",      "nonshppict",
        "themedata",  "datastore", "latentstyles", "colorschememapping",
        "xmlnstbl",   "pgdsctbl",  "generator",    "userprops",
        "docvar",     "template",  "annotation",   "atnid",
        "atnauthor"};
    return words.contains(word);
}

// Every underline kind only turns underline on or off; the kind itself is not kept.
bool underlineWord(QByteArrayView word)
{
    static const QList<QByteArrayView> words{
        "ul",         "uld",       "uldash",     "uldashd", "uldashdd", "uldb",
        "ulhwave",    "ulldash",   "ulth",       "ulthd",   "ulthdash", "ulthdashd",
        "ulthdashdd", "ulthldash", "ululdbwave", "ulw",     "ulwave"};
    return words.contains(word);
}

// Control words that stand for one character.
std::optional<char16_t> characterWord(QByteArrayView w)
{
    static const std::pair<QByteArrayView, char16_t> words[] = {
        {"tab", u'\t'},           {"emdash", u'\u2014'},   {"endash", u'\u2013'},
        {"bullet", u'\u2022'},    {"lquote", u'\u2018'},   {"rquote", u'\u2019'},
        {"ldblquote", u'\u201c'}, {"rdblquote", u'\u201d'}};
    for (const auto &[name, c] : words)
        if (w == name)
            return c;
    return std::nullopt;
}

// rtf_ is a view, so the bytes must outlive the Reader; both public functions use it within their
// own call.
class Reader {
public:
    explicit Reader(QByteArrayView rtf) : rtf_(rtf.first(qMin(rtf.size(), kMaxRtf))) {}

    // Reads as far as the text, or to the end: the font table alone, or everything.
    void read(bool fontsOnly)
    {
        // Each open group's parent state, restored when the group closes.
        std::vector<State> stack;
        State s;
        int depth = 0; // groups open, also those past kMaxGroups
        const qsizetype n = rtf_.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = rtf_[i];
            if (c == '{') {
                // Buffered code page bytes are decoded under the state they were written in,
                // before a group changes it.
                flush(s);
                if (depth++ < kMaxGroups)
                    stack.push_back(s);
                ++i;
            } else if (c == '}') {
                flush(s);
                // A '}' ends the font entry being read even without its ';'.
                if (s.destination == Destination::FontTable)
                    endFont();
                // Pops only groups that pushed, and ignores a '}' with none open. With kMaxGroups
                // 10000, the 10001st '{' raises depth to 10001 without a push; its '}' sees 10001
                // > 10000 and leaves s as it is.
                if (depth > 0 && depth-- <= kMaxGroups) {
                    s = stack.back();
                    stack.pop_back();
                }
                ++i;
                pendingSkip_ = 0;
            } else if (c == '\\') {
                i = control(i + 1, s);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                // ';' ends a font or colour table entry; anywhere else it is a text byte.
                if (s.destination == Destination::FontTable && c == ';')
                    endFont();
                else if (s.destination == Destination::ColourTable && c == ';')
                    endColour();
                else
                    byte(uchar(c), s);
                ++i;
            }
            // Stops at the first character put into out; the font table and \deff are seen only
            // where they come before it.
            if (fontsOnly && sawText_)
                return;
        }
        flush(s);
    }

    QString defaultFamily() const
    {
        if (!defaultFont_)
            return {};
        const auto it = fonts_.constFind(*defaultFont_);
        return it == fonts_.constEnd() ? QString() : it->family();
    }

    StyledText out;

private:
    // A control word or symbol after its backslash; returns where the next token starts.
    qsizetype control(qsizetype i, State &s)
    {
        const qsizetype n = rtf_.size();
        if (i >= n)
            return i;
        const char c = rtf_[i];
        // A control symbol: \'hh uses the two hex digits after its quote, any other symbol is one
        // character.
        if (!isLetter(c)) {
            symbol(c, i, s);
            return c == '\'' ? i + 3 : i + 1;
        }
        const qsizetype start = i;
        while (i < n && isLetter(rtf_[i]) && i - start < 32)
            ++i;
        const QByteArrayView name = rtf_.sliced(start, i - start);
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // '-' counts only with a digit after it, so "\fs-" takes no parameter.
        if (i < n && rtf_[i] == '-' && i + 1 < n && isDigit(rtf_[i + 1])) {
            negative = true;
            ++i;
        }
        // Digits past ten are consumed but not added, so param cannot overflow; word() gets it
        // clamped to int. \fs99999999999 reads 9999999999, clamped to INT_MAX and then by textWord
        // to 2000.
        for (int digits = 0; i < n && isDigit(rtf_[i]); ++i, ++digits) {
            if (digits < 10)
                param = param * 10 + (rtf_[i] - '0');
            hasParam = true;
        }
        if (negative)
            param = -param;
        // One space after a control word only ends it and is not text.
        if (i < n && rtf_[i] == ' ')
            ++i;
        // \binN: its N raw bytes are skipped whole, neither text nor control words.
        if (name == "bin" && hasParam && param > 0) // raw bytes follow
            return qMin(n, i + qsizetype(param));
        word(name, hasParam, int(qBound(qint64(INT_MIN), qint64(param), qint64(INT_MAX))), s);
        return i;
    }

    void symbol(char c, qsizetype at, State &s)
    {
        switch (c) {
        case '\'': {
            bool ok = false;
            // Up to two hex digits; when they don't parse, the byte is dropped. "\'e9" appends
            // 0xe9 to bytes_ to be decoded in the code page.
            const int code = rtf_.sliced(at + 1, qMin<qsizetype>(2, rtf_.size() - at - 1))
                                 .toByteArray()
                                 .toInt(&ok, 16);
            if (ok)
                byte(uchar(code), s);
            return;
        }
        // The group stays skipped unless the word after the '*' is \fonttbl or \colortbl, which
        // word() switches to in any destination.
        case '*': // a destination that may be skipped when not known: none is read here
            flush(s);
            s.destination = Destination::Skip;
            return;
        case '~':
            put(u'\u00a0', s);
            return;
        case '_':
            put(u'\u2011', s);
            return;
        case '\r':
        case '\n':
            put(u'\n', s);
            return;
        case '\\':
        case '{':
        case '}':
            byte(uchar(c), s);
            return;
        default: // \- (an optional hyphen), \: and the like
            return;
        }
    }

    // Table, skip and code page words act in any destination; all other words act only in the
    // destination they belong to.
    void word(QByteArrayView w, bool hasParam, int param, State &s)
    {
        flush(s);
        // \b and \b1 turn on, \b0 turns off.
        const bool on = !hasParam || param != 0;
        if (w == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (w == "colortbl") {
            s.destination = Destination::ColourTable;
            // A new colour table replaces any read before.
            colours_.clear();
            colour_ = {};
        } else if (skipped(w)) {
            s.destination = Destination::Skip;
        } else if (w == "deff" && hasParam) {
            defaultFont_ = param;
        } else if (w == "ansicpg" && hasParam) {
            // \ansicpg1251 gives "windows-1251"; flush() builds a new decoder once the name
            // changes.
            codec_ = "windows-" + QByteArray::number(param);
        } else if (s.destination == Destination::FontTable) {
            fontWord(w, hasParam, param);
        } else if (s.destination == Destination::ColourTable) {
            if (w == "red")
                colour_.red = param;
            else if (w == "green")
                colour_.green = param;
            else if (w == "blue")
                colour_.blue = param;
        } else if (s.destination == Destination::Text) {
            textWord(w, hasParam, param, on, s);
        }
    }

    void fontWord(QByteArrayView w, bool hasParam, int param)
    {
        if (w == "f" && hasParam) {
            // A new \fN closes the previous entry even without its ';', and a repeated N starts
            // again from an empty Font.
            endFont();
            font_ = param;
            fonts_[param] = Font{};
            return;
        }
        // Kind words before any \fN are ignored.
        if (!font_)
            return;
        Font &f = fonts_[*font_];
        if (w == "froman")
            f.generic = QStringLiteral("serif");
        else if (w == "fswiss")
            f.generic = QStringLiteral("sans-serif");
        else if (w == "fmodern")
            f.generic = QStringLiteral("monospace");
    }

    void textWord(QByteArrayView w, bool hasParam, int param, bool on, State &s)
    {
        if (w == "par" || w == "line" || w == "cell" || w == "row" || w == "sect" || w == "page") {
            put(u'\n', s);
        } else if (w == "u" && hasParam) {
            put(char16_t(param < 0 ? param + 65536 : param), s);
            pendingSkip_ = s.skipAfterUnicode;
        } else if (w == "uc" && hasParam) {
            // 0 to 8 bytes.
            s.skipAfterUnicode = qBound(0, param, 8);
        } else if (w == "f" && hasParam) {
            s.font = param;
        } else if (w == "fs" && hasParam) {
            // 2 to 2000 half points, that is 1 to 1000 points.
            s.halfPoints = qBound(2, param, 2000);
        } else if (w == "b") {
            s.bold = on;
        } else if (w == "i") {
            s.italic = on;
        } else if (underlineWord(w)) {
            s.underline = on;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w == "super" || w == "sub") {
            s.shifted = on;
        } else if (w == "nosupersub") {
            s.shifted = false;
        } else if (w == "v") {
            s.hidden = on;
        } else if (w == "cf" && hasParam) {
            s.colour = param;
        } else if (w == "plain") { // the character formatting back to the document's own
            State reset{s.destination};
            reset.skipAfterUnicode = s.skipAfterUnicode;
            s = reset;
        } else if (const auto c = characterWord(w)) {
            put(*c, s);
        }
    }

    // A byte of text in the document's code page; bytes in a row are decoded together.
    void byte(uchar b, State &s)
    {
        // Counts raw and \'hh bytes alike; control words between them are not counted.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (s.destination == Destination::FontTable) {
            // Quotes are dropped from names; the limit counts the name so far plus the bytes not
            // yet decoded.
            if (font_ && b != '"' && fonts_[*font_].name.size() + bytes_.size() < kMaxName)
                bytes_.append(char(b));
            return;
        }
        if (s.destination != Destination::Text)
            return;
        // ASCII flushes the buffered high bytes first, keeping their order, and goes straight to
        // put() without a decoder.
        if (b < 0x80) {
            flush(s);
            put(char16_t(b), s);
            return;
        }
        bytes_.append(char(b));
    }

    void flush(const State &s)
    {
        if (bytes_.isEmpty())
            return;
        QString text;
        // One decoder is kept across flushes and rebuilt only when the code page changes; with
        // none named, windows-1252 is used.
        if (!decoder_ || decoderFor_ != codec_) {
            decoderFor_ = codec_;
            decoder_ = std::make_unique<QStringDecoder>(codec_.isEmpty() ? "windows-1252"
                                                                         : codec_.constData());
        }
        // A code page Qt does not know: the bytes are read as Latin-1.
        if (decoder_->isValid())
            text = (*decoder_)(bytes_);
        else
            text = QString::fromLatin1(bytes_);
        bytes_.clear();
        if (s.destination == Destination::FontTable) {
            if (font_)
                fonts_[*font_].name = (fonts_[*font_].name + text).left(kMaxName);
            return;
        }
        for (QChar ch : std::as_const(text))
            put(ch.unicode(), s);
    }

    void put(char16_t ch, const State &s)
    {
        if (s.destination != Destination::Text || s.hidden)
            return;
        // Set only for visible text, so hidden text does not stop a fontsOnly read.
        sawText_ = true;
        // Characters past the limit are dropped, but the rest of the document is still read.
        if (out.text.size() >= kMaxRichText)
            return;
        out.text.append(QChar(ch));
        out.styleOf.append(styleFor(s));
    }

    qint32 styleFor(const State &s)
    {
        TextStyle t;
        // \fs24 under \super gives 12 / 1.2 = 10 points.
        t.points = float(s.halfPoints) / 2;
        if (s.shifted)
            t.points /= 1.2f; // as browsers show <sup> and <sub>
        t.weight = s.bold ? 700 : 400;
        t.italic = s.italic;
        t.underline = s.underline;
        // Every RTF size is an explicit \fs or its default.
        t.absoluteSize = true;
        // Index 0 and indices past the table keep TextStyle's default colour.
        if (s.colour > 0 && s.colour < colours_.size())
            t.color = colours_[s.colour];
        // A font's family number is looked up once and cached in familyOf_: a font used before its
        // table entry is read stays family 0.
        const int font = s.font >= 0 ? s.font : defaultFont_.value_or(-1);
        auto family = familyOf_.constFind(font);
        if (family == familyOf_.constEnd()) {
            const auto it = fonts_.constFind(font);
            const auto number =
                it == fonts_.constEnd() ? std::nullopt : families_.resolve(it->family());
            family = familyOf_.insert(font, number.value_or(0));
        }
        t.family = *family;
        // Equal styles share one index, counted here from 0; parseRtf shifts them.
        auto known = styleIndex_.constFind(t);
        if (known == styleIndex_.constEnd()) {
            known = styleIndex_.insert(t, qint32(out.styles.size()));
            out.styles.append(t);
        }
        return *known;
    }

    void endFont()
    {
        // A FontTable state makes the buffered bytes go into the current entry's name, whatever
        // state the closing group has.
        flush(State{Destination::FontTable});
        if (font_)
            fonts_[*font_].name = fonts_[*font_].name.trimmed();
        font_.reset();
    }

    void endColour()
    {
        // Each component is clamped: \red300 gives 255.
        colours_.append(qRgb(qBound(0, colour_.red, 255), qBound(0, colour_.green, 255),
                             qBound(0, colour_.blue, 255)));
        colour_ = {};
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    QByteArrayView rtf_;
    QByteArray codec_;
    QByteArray decoderFor_;
    std::unique_ptr<QStringDecoder> decoder_;
    QByteArray bytes_; // text bytes not yet decoded
    int pendingSkip_ = 0;
    bool sawText_ = false;
    std::optional<int> defaultFont_;
    QHash<int, Font> fonts_;
    std::optional<int> font_; // the font table's entry being read
    QList<QRgb> colours_;     // the colour table; entry 0 is the automatic colour
    struct {
        int red = 0, green = 0, blue = 0;
    } colour_;
    Families families_;
    QHash<int, qint16> familyOf_;         // font number -> "styl" family number
    QHash<TextStyle, qint32> styleIndex_; // into out.styles
};

} // namespace

// Reads only the head and stops at the first visible text, so it costs little even on a large
// document.
QString rtfDefaultFamily(QByteArrayView rtf)
{
    Reader reader(rtf.first(qMin(rtf.size(), kFontTableHead)));
    reader.read(true);
    return reader.defaultFamily();
}

StyledText parseRtf(QByteArrayView rtf)
{
    Reader reader(rtf);
    reader.read(false);
    // The document's own style comes first, as the HTML reader's does.
    reader.out.styles.prepend(TextStyle{});
    // Every index moves up by one to make room for the default style: the reader's style 0 becomes
    // 1.
    for (qint32 &s : reader.out.styleOf)
        ++s;
    return reader.out;
}

} // namespace richtext
