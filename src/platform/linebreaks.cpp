/*
 * The two conversions replace CR LF pairs first, so that a pair becomes one break: "a\r\nb\nc"
 * becomes "a\rb\rc".
 */
#include "platform/linebreaks.h"

namespace platform {

QString toCarriageReturns(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QChar('\n'), QChar('\r'));
    return text;
}

QString toLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

} // namespace platform
