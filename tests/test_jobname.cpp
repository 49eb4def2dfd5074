// The print queue's name of each job, which other users of the printer see: "Tapsel: " and
// the program the text came from, whichever way it printed; never the text.
#include "common/module1.h"
#include "platform/timer.h"
#include "printing/printoutput.h"
#include "shell/tapsel.h"
#include "support/fixture.h"

#include <QPushButton>

using fakes::FakeDesktop;

TEST(JobName, NamesTheProgramOrJustTapsel)
{
    struct Case {
        const char *frontApp;
        const char *name;
    };
    const Case cases[] = {
        {"Mousepad", "Tapsel: Mousepad"},
        {"firefox-esr", "Tapsel: firefox-esr"},
        {"", "Tapsel"},
        // A window without a class is known by its number only.
        {"0x1a00007", "Tapsel"},
        {"  Two\nLines ", "Tapsel: Two Lines"},
        // Another program's class: no escape sequence or C1 control reaches the queue.
        {"evil\x1b]0;title\x07"
         "app",
         "Tapsel: evil?]0;title?app"},
        {"c1\xc2\x9b"
         "31m",
         "Tapsel: c1?31m"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JobName(QString::fromUtf8(c.frontApp)), QString::fromUtf8(c.name)) << c.frontApp;
    EXPECT_EQ(JobName(QString(200, QChar('x'))).size(), QStringLiteral("Tapsel: ").size() + 64);
}

class JobNames : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        palette = &Tapsel::instance();
    }
    // One print of `selection` from `app`, at once or through the dialogs the flags ask for.
    void printFrom(const QString &app, const QString &selection, bool pageSetUp, bool printDialog)
    {
        fx().desktop.apps[app] = {selection, {}, FakeDesktop::CopyMode::AtOnce};
        fx().desktop.front = app;
        Module1::ViewPageSetUp = pageSetUp;
        Module1::ViewPrinterDialog = printDialog;
        const bool dialogs = pageSetUp || printDialog;
        (dialogs ? palette->PMPrintMultpleCopiesNoStamp : palette->PMPrintOneCopyNoStamp)->click();
        platform::Timer *first =
            dialogs ? static_cast<platform::Timer *>(palette->PrintMultipleCopiesNoStampTimer1)
                    : palette->PrintNoStampTimer1;
        platform::Timer *second =
            dialogs ? static_cast<platform::Timer *>(palette->PrintMultipleCopiesNoStampTimer2)
                    : palette->PrintNoStampTimer2;
        first->fire();
        if (second->Mode() != 0)
            second->fire();
    }
    Tapsel *palette = nullptr;
};

TEST_F(JobNames, EveryWayOfPrintingNamesItsJobAfterTheProgramInFront)
{
    struct Case {
        const char *name;
        const char *app;
        bool pageSetUp, printDialog;
    };
    const Case cases[] = {
        {"at once", "Mousepad", false, false},
        {"page setup and print", "Firefox-esr", true, false},
        {"print dialog", "XTerm", false, true},
        // The next print from a program without a class is not named after the one before.
        {"unknown program", "0x3c00005", false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString selection = QStringLiteral("Private words number %1").arg(++n);
        printFrom(QString::fromLatin1(c.app), selection, c.pageSetUp, c.printDialog);
        ASSERT_EQ(fx().print.jobs.size(), n);
        EXPECT_EQ(fx().print.printedText(n - 1).trimmed(), selection);
        EXPECT_EQ(fx().print.jobs[n - 1].name, JobName(QString::fromLatin1(c.app)));
        EXPECT_FALSE(fx().print.jobs[n - 1].name.contains(QLatin1String("Private")));
    }
    EXPECT_EQ(fx().print.jobs[0].name, "Tapsel: Mousepad");
    EXPECT_EQ(fx().print.jobs[3].name, "Tapsel");
}
