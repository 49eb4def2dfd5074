// Qt's own dialogs follow the user's language, from Qt's installed translations.
#include "linux/desktop/qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

using platform::desktop::installQtTranslations;

namespace {

// Looks the text up in the "QPrintDialog" context, so it comes back unchanged unless an installed
// translator has that string; the test uses this to tell a loaded catalogue from none.
QString printDialogText(const char *text)
{
    return QCoreApplication::translate("QPrintDialog", text);
}

} // namespace

TEST(QtTranslations, PrintAndPageSetupDialogsSpeakTheUsersLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The German qtbase catalogue must be in Qt's translations folder, or the test is skipped
    // rather than failed.
    if (!QDir(folder).exists(QStringLiteral("qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString();
    // English needs none.
    EXPECT_FALSE(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    // Nothing was installed for English, so the text comes back as it was written.
    EXPECT_EQ(printDialogText("Print"), "Print");

    struct Case {
        const char *locale;
        const char *print;
    };
    // A country of its own falls back on the language.
    const Case cases[] = {{"de_DE", "Drucken"}, {"de_AT", "Drucken"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(installQtTranslations(QLocale(QString::fromLatin1(c.locale))));
        EXPECT_EQ(printDialogText("Print"), QString::fromUtf8(c.print));
        // A string of the page setup widget must change too, so that dialog is translated as well
        // as the print dialog.
        EXPECT_NE(QCoreApplication::translate("QPageSetupWidget", "Portrait"), "Portrait");
        // Each translator is removed and deleted so the next locale starts from none; this finds
        // only translators that are children of the application object.
        for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
}
