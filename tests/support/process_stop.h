#pragma once

#include <QProcess>

namespace testing_support {

// Ends a helper process: asked first, killed when it does not go.
inline void stopProcess(QProcess &process, int graceMs = 3000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(graceMs);
    }
}

} // namespace testing_support
