/*
 * Defines the clipboard logging category that the header declares.
 */
#include "platform/logging.h"

namespace platform {

Q_LOGGING_CATEGORY(lcClipboard, "tapsel.clipboard")

} // namespace platform
