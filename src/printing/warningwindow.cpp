/*
 * Shows a small always-on-top tool window with a message in a read-only yellow field and an OK
 * button. Show reuses one shared instance and replaces its text each time. Closing by the button
 * or by the window itself passes through closeEvent, which calls PushButton1_Close.
 */
#include "printing/warningwindow.h"
#include "common/windowsetup.h"

#include "platform/linebreaks.h"
#include "platform/points.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

using platform::classicFont;
using platform::pt;
using platform::ptRect;

NoSelectedTextWarning::NoSelectedTextWarning()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("NoSelectedTextWarning"));
    // The window is 310 by 135 points and has no title.
    SetUpWindow(*this, QString(), 310, 135, QColor(193, 193, 204));

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // The button sits below the 104-point-high message field.
    PushButton1->setGeometry(ptRect(137, 110, 40, 20));
    PushButton1->setFont(classicFont(QStringLiteral("System"), 12));
    // As the default button, it answers Return.
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &NoSelectedTextWarning::PushButton1_Action);

    EditField1Warning = new QPlainTextEdit(this);
    EditField1Warning->setObjectName(QStringLiteral("EditField1Warning"));
    EditField1Warning->setGeometry(ptRect(0, 0, 310, 104));
    EditField1Warning->setFont(classicFont(QStringLiteral("Geneva"), 12));
    EditField1Warning->setFrameShape(QFrame::NoFrame);
    EditField1Warning->setReadOnly(true); // nothing reads it back
    QPalette fieldPal = EditField1Warning->palette();
    fieldPal.setColor(QPalette::Base, QColor(229, 229, 163));
    fieldPal.setColor(QPalette::Text, Qt::black);
    EditField1Warning->setPalette(fieldPal);

    // Where it appears is ours to choose: the middle of the main screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window is centred once, when it is built. The shared instance keeps that position on
        // later calls to Show.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

NoSelectedTextWarning &NoSelectedTextWarning::Show(const QString &message)
{
    // The same window is returned on every call, so a second message replaces the first.
    NoSelectedTextWarning &w = SingleInstance<NoSelectedTextWarning>::instance();
    w.show();
    w.raise();
    // The line breaks are converted because messages may use carriage returns, as in "\r\r".
    w.EditField1Warning->setPlainText(platform::toLineFeeds(message));
    return w;
}

void NoSelectedTextWarning::PushButton1_Action() { close(); }

// Both the OK button and closing the window reach this handler, so PushButton1_Close runs either
// way.
void NoSelectedTextWarning::closeEvent(QCloseEvent *event)
{
    PushButton1_Close();
    QWidget::closeEvent(event);
}
