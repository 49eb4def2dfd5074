/*
 * Keeps a hidden window that registers a global hot key when it is made and unregisters it when it
 * closes. A release of the key clicks one of the palette's two No Stamp buttons through the
 * palette link. Module1's view flags decide which of the two.
 */
#include "triggers/hotkeywindow.h"

#include "common/module1.h"
#include "common/util.h"
#include "platform/globalhotkey.h"
#include "platform/points.h"
#include "platform/services.h"
#include "triggers/palettelink.h"

#include <QPushButton>

HotKeyWindow::HotKeyWindow() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("HotKeyWindow"));
    setWindowTitle(QStringLiteral("HotKey Window"));
    // Only a host for the hot key: showing it must neither map it nor take the focus.
    setAttribute(Qt::WA_DontShowOnScreen);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(platform::pt(10), platform::pt(10));
    setMinimumSize(platform::pt(10), platform::pt(10));
    setMaximumSize(platform::pt(32000), platform::pt(32000));

    GlobalHotKey1 = new platform::GlobalHotKey(this);
    GlobalHotKey1->setObjectName(QStringLiteral("GlobalHotKey1"));
    connect(GlobalHotKey1, &platform::GlobalHotKey::HotKeyReleased, this,
            &HotKeyWindow::GlobalHotKey1_HotKeyReleased);
    GlobalHotKey1_Open();
    Open();
}

void HotKeyWindow::GlobalHotKey1_Open()
{
    // The modifiers are the sum of the control and option values that GlobalHotKey reports.
    const int modifiers = GlobalHotKey1->GetControlKeyValue() + GlobalHotKey1->GetOptionKeyValue();
    // Refused: the key stays quiet, all else works.
    if (!GlobalHotKey1->RegisterHotKey(QStringLiteral("Test"), QStringLiteral("Test"), 35,
                                       modifiers))
        platform::log().DebugMessageMBS(QString::fromLatin1(
            platform::hotKeys().canGrab() ? kHotKeyRefusedLine : kHotKeyUnavailableLine));
}

// Only x changes, to -300; y stays where it was.
void HotKeyWindow::Open() { move(-300, y()); }

void HotKeyWindow::GlobalHotKey1_Close() { GlobalHotKey1->UnregisterHotkey(); }

void HotKeyWindow::closeEvent(QCloseEvent *event)
{
    // Unregistering before the base close gives the key back whenever the window closes.
    GlobalHotKey1_Close();
    QWidget::closeEvent(event);
}

void HotKeyWindow::GlobalHotKey1_HotKeyReleased(int value)
{
    Q_UNUSED(value);
    // A second print would put the held clipboard aside over itself.
    if (palettePrintRun().ignored()) {
        return;
    }
    const PaletteLink &palette = paletteLink();
    // Either view flag set picks the multiple-copies button; both clear picks the one-copy button.
    QPushButton *button = Module1::ViewPageSetUp || Module1::ViewPrinterDialog
                              ? palette.PMPrintMultpleCopiesNoStamp
                              : palette.PMPrintOneCopyNoStamp;
    // The link's QPointer is null before the palette is made and after it is gone.
    if (button)
        button->click();
}
