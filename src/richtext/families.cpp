/*
 * Turns a CSS font-family list into a family number. It first looks for generic and classic names
 * and for families installed on this system, then falls back to the kind of a well-known family
 * name. Families::resolve fills its table of installed families on its first call, and later calls
 * reuse that table. Names are compared in lower case, and installed families are passed to
 * styl::familyNumber in their own spelling.
 */
#include "richtext/families.h"

#include "platform/styl.h"
#include "richtext/css.h"

#include <QFontDatabase>
#include <QStringList>

namespace richtext {

namespace styl = platform::styl;

namespace {

// A table lookup that gives nullopt, rather than a default value, when the name is missing.
std::optional<qint16> lookUp(const QHash<QString, qint16> &table, const QString &name)
{
    const auto it = table.constFind(name);
    return it == table.constEnd() ? std::nullopt : std::optional<qint16>(*it);
}

// CSS's generic families and the classic names: there is always a font for them.
std::optional<qint16> alwaysThere(const QString &name)
{
    // Keys are lower case to match the lower-cased names that resolve builds. The generic names
    // map to the three constants, and several classic names carry fixed numbers of their own.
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
    // Consulted only after every name in the list has missed both alwaysThere and the installed
    // families. So "Calibri, Carlito" resolves to an installed Carlito before Calibri's kind is
    // ever used.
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

} // namespace

std::optional<qint16> Families::resolve(QStringView list)
{
    // The installed families are read once per Families object. They are keyed by lower-cased
    // name, so a page's "ARIAL" finds the installed "Arial".
    if (!looked_) {
        looked_ = true;
        for (const QString &f : QFontDatabase::families())
            installed_.insert(f.toLower(), f);
    }
    // Commas inside quotes do not split, so "'A, B', serif" gives two names.
    const QList<QStringView> names = splitOutside(list, u',');
    QStringList lower;
    for (QStringView n : names) {
        n = withoutImportant(n);
        // A matching pair of single or double quotes around a name is removed. Empty names and
        // names of 256 characters or more are dropped.
        if (n.size() >= 2 && (n.front() == u'"' || n.front() == u'\'') && n.back() == n.front())
            n = n.sliced(1, n.size() - 2).trimmed();
        if (!n.isEmpty() && n.size() < 256)
            lower.append(n.toString().toLower());
    }
    // Names are tried in list order, each first against the always-there table and then against
    // the installed families, so the first name that resolves wins. "Foo, monospace, Arial" gives
    // the monospace number even when Arial is installed.
    for (const QString &n : lower) {
        if (const auto number = alwaysThere(n))
            return number;
        if (const auto it = installed_.constFind(n); it != installed_.constEnd())
            return styl::familyNumber(*it);
    }
    // Only when no name resolves directly does the kind of a known family count. An empty or
    // wholly unknown list gives nullopt.
    for (const QString &n : lower)
        if (const auto number = familyKind(n))
            return number;
    return std::nullopt;
}

} // namespace richtext
