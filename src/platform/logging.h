// Developer diagnostics on standard error, one logging category per area, each switched on
// or off with QT_LOGGING_RULES ("tapsel.clipboard.warning=false"). The event log and the
// diagnostic log are the program's own and go elsewhere: Util::Write and platform::log().
#pragma once

#include <QLoggingCategory>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(lcClipboard) // "tapsel.clipboard": reading and offering it

} // namespace platform
