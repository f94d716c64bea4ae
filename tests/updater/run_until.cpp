/*
 * Waits in a local event loop while a timer polls the condition.
 */
#include "run_until.h"

#include <QEventLoop>
#include <QTimer>

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    // quit() before exec() has no effect, so a condition already met must skip the loop.
    if (!done())
        loop.exec();
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}
