/*
 * Sorts characters into hidden and shown by their Unicode category, masks the hidden ones one for
 * one, and turns bytes from outside into text, falling back to Latin-1 when they are not valid
 * UTF-8.
 */
#include "platform/outsidetext.h"

#include <QStringDecoder>

namespace platform {

bool isHiddenCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString withHiddenShown(QStringView text, QChar replacement)
{
    // The copy keeps the text's length, so positions in it match positions in the original.
    QString out = text.toString();
    for (QChar &c : out)
        if (isHiddenCharacter(c))
            c = replacement;
    return out;
}

QString fromUtf8OrLatin1(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    // Latin-1 gives every byte a character, so the fallback cannot fail; one invalid sequence
    // anywhere makes the whole text Latin-1.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace platform
