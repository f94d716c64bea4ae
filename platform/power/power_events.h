#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Suspend, resume and shutdown as logind announces them on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS where set). While running it holds a "delay" inhibitor for sleep,
// so the machine waits until the service called suspendHandled() after the suspend event;
// on resume it takes a new one. Signals arrive through the event loop of the owning thread.
class PowerEvents : public QObject
{
    Q_OBJECT

public:
    // Event codes of powerEvent, as the service's log and handlers know them.
    static constexpr int suspendEvent = 4;
    static constexpr int resumeEvent = 7;

    explicit PowerEvents(QString who = QStringLiteral("VeriDane_Srv"), QObject *parent = nullptr);
    ~PowerEvents() override;

    // Connects to the system bus and logind and asks for the inhibitor; called once. False
    // without a system bus or without logind; errorString() says which.
    bool start();
    QString errorString() const { return error_; }

    bool holdsInhibitor() const { return inhibitor_.isValid(); }

    // The service has done what it must before sleeping: the machine may suspend now.
    void suspendHandled();

signals:
    void powerEvent(int eventCode);
    void shutdownAnnounced();
    void shutdownCancelled();
    // logind refused the inhibitor (or did not answer); events still arrive, without delay.
    void inhibitorFailed(const QString &message);

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

private:
    bool fail(const QString &message);
    void requestInhibitor();
    void takeInhibitor(QDBusPendingCallWatcher *watcher);

    QString who_;
    QString connectionName_;
    QString error_;
    QDBusUnixFileDescriptor inhibitor_;
    bool inhibitorRequested_ = false;
    bool sleeping_ = false;
    bool suspendHandled_ = false;
};
