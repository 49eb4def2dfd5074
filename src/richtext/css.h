// CSS values as pages write them: sizes, weights, colours, declarations.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace richtext {

constexpr float kMediumPoints = 12; // CSS "medium", 16 px

// The value without a trailing "!important", trimmed.
QStringView withoutImportant(QStringView v);

// Splits at sep, but not inside quotes or parentheses.
QList<QStringView> splitOutside(QStringView v, char16_t sep);

// A font-size value in points, against the parent's size.
std::optional<float> fontSize(QStringView value, float parent);

// A font-weight value, 1 to 1000, against the parent's weight.
std::optional<int> fontWeight(QStringView value, int parent);

int digitValue(QChar c, bool hex);

// A CSS colour in any form browsers write (names, #rgb, #rrggbb, #rgba, rgb(), rgba(),
// hsl(), hsla()); invalid when not understood.
QColor cssColor(QStringView value);

// The colour a page prints in, on white paper without the page's background: text made
// light for a dark page is darkened, as browsers do when they print without backgrounds.
QColor printedColor(QRgb color);

struct Declaration {
    QString property; // lower case
    QString value;
};

// The declarations of a style attribute or a rule's body, one a property (see addDeclaration).
QList<Declaration> declarations(QStringView css);

// Adds d to a rule's declarations, one value a property: a later value replaces the earlier
// one, as in browsers; properties the reader does not use and values it does not understand
// are left out, so a crafted rule costs no more than the few properties read.
void addDeclaration(QList<Declaration> &to, Declaration d);

} // namespace richtext
