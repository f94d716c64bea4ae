#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace desktop {

class TdlgStarting;

// The splash window the program entry shows while the program starts: closed at the main
// window's first activation or 2 s after the start-up (tiStartup), whichever comes first.
class TStartupSplash : public QObject
{
    Q_OBJECT

public:
    explicit TStartupSplash(QObject *parent = nullptr);

    void setSplash(TdlgStarting *splash);
    // The start-up ended: the splash goes 2 s later at the latest.
    void startupEnded() { tiStartup_.start(); }
    void close();

private:
    void tiStartupTimer();

    QPointer<TdlgStarting> splash_;
    QTimer tiStartup_;
};

} // namespace desktop
