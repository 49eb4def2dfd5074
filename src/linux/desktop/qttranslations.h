// Qt's own texts in the user's language: the Page Setup and Print dialogs and the standard
// buttons come from Qt's translations (Debian: qt6-translations-l10n). Tapsel's own texts
// stay as they are.
#pragma once

#include <QLocale>

namespace platform::desktop {

// Installs Qt's translation for the locale on the application; false when there is none
// (English, or the translations are not installed).
bool installQtTranslations(const QLocale &locale = QLocale());

} // namespace platform::desktop
