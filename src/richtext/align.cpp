#include "richtext/align.h"

#include <QChar>

#include <algorithm>
#include <utility>
#include <vector>

namespace richtext {

namespace {

constexpr int kLookahead = 16; // characters tried each way on a mismatch
constexpr int kResyncRun = 4;  // characters that must agree to resync
constexpr int kGram = 8;       // characters of a far resync's anchor

struct Compact {
    QList<char16_t> c;                                // visible characters, case-folded
    QList<qsizetype> at;                              // their index in the text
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
        out.c.append(char16_t(QChar::toCaseFolded(char32_t(ch))));
        out.at.append(i);
    }
    return out;
}

quint64 gramAt(const Compact &s, qsizetype i)
{
    quint64 h = 1469598103934665603ull;
    for (int k = 0; k < kGram; ++k)
        h = (h ^ s.c[i + k]) * 1099511628211ull;
    return h;
}

void buildGrams(Compact &s)
{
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
    if (i + kGram > a.c.size())
        return -1;
    buildGrams(b);
    const quint64 h = gramAt(a, i);
    auto it = std::lower_bound(b.grams.begin(), b.grams.end(), std::make_pair(h, from));
    for (; it != b.grams.end() && it->first == h; ++it)
        if (std::equal(a.c.begin() + i, a.c.begin() + i + kGram, b.c.begin() + it->second))
            return it->second;
    return -1;
}

bool agree(const Compact &p, qsizetype i, const Compact &r, qsizetype j)
{
    int k = 0;
    while (k < kResyncRun && i + k < p.c.size() && j + k < r.c.size() && p.c[i + k] == r.c[j + k])
        ++k;
    return k == kResyncRun || (k > 0 && (i + k == p.c.size() || j + k == r.c.size()));
}

} // namespace

bool ignorable(char16_t c)
{
    return QChar::isSpace(c) || c == 0xad || (c >= 0x200b && c <= 0x200d) || c == 0x2060 ||
           c == 0xfeff;
}

bool tellsPlainText(QStringView plain, const QList<qsizetype> &match)
{
    qsizetype visible = 0, matched = 0;
    for (qsizetype k = 0; k < plain.size(); ++k) {
        visible += ignorable(plain[k].unicode()) ? 0 : 1;
        matched += match[k] >= 0 ? 1 : 0;
    }
    return matched > 0 && matched * 2 >= visible;
}

std::optional<QList<qsizetype>> matchOf(QStringView plain, QStringView rich)
{
    if (plain.isEmpty() || rich.isEmpty())
        return std::nullopt;
    QList<qsizetype> match = align(plain, rich);
    if (!tellsPlainText(plain, match))
        return std::nullopt;
    return match;
}

bool isBreak(char16_t c) { return c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029; }

QList<qsizetype> align(QStringView plain, QStringView rich)
{
    QList<qsizetype> match(plain.size(), -1);
    Compact p = compact(plain);
    Compact r = compact(rich);
    const qsizetype np = p.c.size(), nr = r.c.size();
    qsizetype i = 0, j = 0;
    while (i < np && j < nr) {
        if (p.c[i] == r.c[j]) {
            match[p.at[i]] = r.at[j];
            ++i;
            ++j;
            continue;
        }
        // Nearby: the nearest pair of places, fewest characters skipped, where they agree again.
        bool found = false;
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

} // namespace richtext
