// Font families by what is installed here, as "styl" family numbers.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace richtext {

constexpr qint16 kTimes = 20, kHelvetica = 21, kCourier = 22;

// Only families that exist get a number of their own, so a page naming thousands of families
// adds nothing to the family table.
class Families {
public:
    // The first family of a CSS family list that is there (generic families always are),
    // else the first whose kind is known.
    std::optional<qint16> resolve(QStringView list);

private:
    QHash<QString, QString> installed_; // lower-cased name -> name
    bool looked_ = false;
};

} // namespace richtext
