#include "platform/outsidetext.h"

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
    QString out = text.toString();
    for (QChar &c : out)
        if (isHiddenCharacter(c))
            c = replacement;
    return out;
}

} // namespace platform
