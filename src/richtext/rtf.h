// What LibreOffice's RTF tells that its HTML leaves out.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace richtext {

// The default font of an RTF document (\deffN and its entry in the font table) as a CSS
// family list, its kind as the generic family: "\"Liberation Serif\", serif". Empty when the
// RTF does not say.
QString rtfDefaultFamily(QByteArrayView rtf);

} // namespace richtext
