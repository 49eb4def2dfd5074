// The diagnostic log is syslog(3) under the ident "Tapsel" (the journal collects it). Every
// line also goes to standard error (LOG_PERROR), so a terminal, a session log or a test sees
// it where no syslog daemon runs.
#include "linux/desktop/syslogdiagnostics.h"

#include "linux/desktop/linuxplatform.h"
#include "platform/outsidetext.h"

#include <chrono>
#include <cmath>
#include <syslog.h>
#include <thread>

namespace platform::desktop {

namespace {

void openTheLog()
{
    // The ident must outlive every syslog call.
    static const bool opened = [] {
        openlog("Tapsel", LOG_PID | LOG_PERROR, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
}

// One log line: control characters (NULs too, which would cut it short) become spaces.
QByteArray oneLine(const QString &text) { return withHiddenShown(text, QLatin1Char(' ')).toUtf8(); }

class SyslogDiagnostics : public DiagnosticLog {
public:
    SyslogDiagnostics() { openTheLog(); }

    void DebugMessageEnableMBS(bool enable) override { enabled_ = enable; }

    void DebugMessageMBS(const QString &text) override
    {
        if (enabled_)
            syslog(LOG_INFO, "%s", oneLine(text).constData());
    }

    // A plain pause: nothing else of Tapsel runs meanwhile.
    void DelayMBS(double seconds) override
    {
        if (seconds > 0 && std::isfinite(seconds))
            std::this_thread::sleep_for(std::chrono::duration<double>(qMin(seconds, 60.0)));
    }

private:
    bool enabled_ = false;
};

} // namespace

void platformWarning(const QString &text)
{
    openTheLog();
    syslog(LOG_WARNING, "%s", oneLine(text).constData());
}

QString quoted(QByteArrayView bytes, qsizetype maxChars)
{
    // Enough bytes for maxChars characters of any length, and one more to tell it was cut.
    const QString text = QString::fromUtf8(bytes.first(qMin(bytes.size(), 4 * (maxChars + 1))));
    QString out;
    out.reserve(qMin(text.size(), maxChars + 3));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (out.size() >= maxChars) {
            out += QStringLiteral("...");
            break;
        }
        const QChar c = text.at(i);
        out += isHiddenCharacter(c) ? QChar('?') : c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

std::unique_ptr<DiagnosticLog> makeDiagnosticLog() { return std::make_unique<SyslogDiagnostics>(); }

} // namespace platform::desktop
