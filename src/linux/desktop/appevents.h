// How the application's events reach it on Linux: one Tapsel per user and display (a second
// launch hands the running one "aevt" "rapp", or its command line's event, over a local
// socket and leaves), the quit
// signals and the session's end as "aevt" "quit", Open at the start of the event loop,
// EnableMenuItems whenever a menu opens, and a lost display ending the process cleanly.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QSocketNotifier;

namespace platform {
class Application;
}

namespace platform::desktop {

class AppEvents : public QObject {
    Q_OBJECT
public:
    AppEvents();
    ~AppEvents() override;

    // Takes this user's and display's Tapsel for this process; false when another process
    // already has it, or when no private place for the lock can be had (problem() then says
    // why). Call once, with the application object made but nothing else yet.
    bool claim();
    // One line for the user when claim() failed for another reason than a running Tapsel.
    QString problem() const { return problem_; }
    // Whether this user's and display's Tapsel runs (or is starting) in another process.
    static bool running();
    enum class HandOver { Taken, Refused, NoAnswer };
    // A second launch: hands the running Tapsel the event. Refused comes with the running
    // Tapsel's reason; NoAnswer when none answered within `tries` tenths of a second. Needs
    // only a QCoreApplication.
    static HandOver handOver(const QString &eventID, QString *reason = nullptr, int tries = 30);

    struct Handlers {
        // The platform's own handling of a quit event that the application left to it.
        std::function<void()> quit;
        // The display went away; nothing may touch a window any more. The process ends
        // right after it.
        std::function<void()> displayLost;
        // The platform's own handling of a reopen (a second launch).
        std::function<void()> reopen;
        // Whether the application is quitting already.
        std::function<bool()> quitting;
        // Why an event from another process cannot be taken now; empty when it can.
        std::function<QString(const QString &eventID)> refusal;
        // The platform's own handling of any other event; false when it is unknown.
        std::function<bool(const QString &eventID)> command;
    };
    // From now on the application's events reach app; Open runs when the event loop starts.
    void deliverTo(platform::Application &app, Handlers handlers);
    // This process's own command-line event, delivered once the event loop runs (after Open).
    void deliverLater(const QString &eventID);

    // The key of this user's and display's Tapsel (socket and lock names).
    static QString sessionKey();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliver(const QString &eventID);
    void readSignals();
    void acceptConnection();
    void watchDisplay();
    void answerWaiting();

    platform::Application *app_ = nullptr;
    Handlers handlers_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    QSocketNotifier *signals_ = nullptr;
    QString problem_;
};

} // namespace platform::desktop
