// The framework's small services on a real X server: the message box as the user meets it,
// the yield point, the screen in points, web addresses handed to the desktop.
#include "linux/desktop/linuxplatform.h"
#include "platform/points.h"
#include "support/xdisplay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class RealFramework : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped())
            return;
        framework = platform::desktop::makeFramework();
    }
    std::unique_ptr<platform::Framework> framework;
};

TEST_F(RealFramework, MessageBoxComesUpInFrontWithOneOkAndItsLineBreaks)
{
    struct Seen {
        bool found = false, active = false, onTop = false, modal = false;
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
        qsizetype buttons = 0;
    } seen;
    int ticks = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++ticks;
        // The box is looked for as the active modal widget; the test relies on messageBox running
        // the box's own event loop, so this timer keeps firing while that call waits.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // After 500 ticks of 20 ms, about 10 s, every top-level window is closed, so
            // messageBox returns and the found assertion fails instead of the test hanging.
            if (ticks > 500) // never came: let the test end
                for (QWidget *w : QApplication::topLevelWidgets())
                    w->close();
            return;
        }
        // Give the window manager a moment to hand over the focus.
        if (!box->isActiveWindow() && ticks < 100)
            return;
        // From tick 100 on, about 2 s, the state is recorded even if the box never became active,
        // so the active check fails rather than waiting forever.
        seen = {true,
                box->isActiveWindow(),
                box->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                box->isModal(),
                box->windowTitle(),
                box->text(),
                box->textFormat(),
                box->buttons().size()};
        // Stopped before the click, so no later tick inspects a box that is closing.
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    framework->messageBox("Whoops, <b>nothing</b>.\r\rTry again.\r\n");
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Tapsel");
    // Each lone \r and each \r\n become one \n, and the markup must come through as literal
    // characters, since the box shows plain text.
    EXPECT_EQ(seen.text, "Whoops, <b>nothing</b>.\n\nTry again.\n");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.onTop);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.active);
}

TEST_F(RealFramework, YieldLetsTheEventLoopTurn)
{
    bool queued = false;
    QMetaObject::invokeMethod(
        qApp, [&] { queued = true; }, Qt::QueuedConnection);
    // A queued call runs only when posted events are processed, so yield must process them before
    // returning.
    framework->yield();
    EXPECT_TRUE(queued);

    // A counted wait, as the commands wait for a copy, lets timers fire meanwhile.
    bool fired = false;
    QTimer::singleShot(1, qApp, [&] { fired = true; });
    // The bound keeps the test finite if waitYield never lets the 1 ms timer fire.
    for (int i = 0; i < 200000 && !fired; ++i)
        framework->waitYield();
    EXPECT_TRUE(fired);
}

TEST_F(RealFramework, MainScreenSizeIsTheScreenInPoints)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QSize points = framework->mainScreenSize();
    // mainScreenSize holds whole points, so converting back to pixels can miss by up to
    // ceil(pixelsPerPoint) pixels, for example 2 at 1.5 pixels a point.
    const int slack = qCeil(platform::pixelsPerPoint());
    EXPECT_NEAR(platform::pt(points.width()), screen->size().width(), slack);
    EXPECT_NEAR(platform::pt(points.height()), screen->size().height(), slack);
}

TEST_F(RealFramework, OpenUrlHandsTheAddressToTheDesktop)
{
    UrlCatcher catcher;
    // setUrlHandler invokes the slot by its name, which is why open is a slot and UrlCatcher
    // carries Q_OBJECT.
    QDesktopServices::setUrlHandler("tapsel-test", &catcher, "open");
    // An address without a scheme is expected to arrive as http, so http is caught too, keeping it
    // from reaching a real browser.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    framework->openUrl("tapsel-test://about/page");
    framework->openUrl("www.example.org");
    // Unset while the catcher is still alive, before any expectation runs.
    QDesktopServices::unsetUrlHandler("tapsel-test");
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(catcher.urls,
              QList<QUrl>({QUrl("tapsel-test://about/page"), QUrl("http://www.example.org")}));
}

#include "test_qtframework.moc"
