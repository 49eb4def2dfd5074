// Line breaks: inside Tapsel a line break is a carriage return; Qt's text fields and other
// programs use line feeds. Every conversion between the two goes through here.
#pragma once

#include <QString>

namespace platform {

// CR LF and LF become CR.
QString toCarriageReturns(QString text);
// CR LF and CR become LF.
QString toLineFeeds(QString text);

} // namespace platform
