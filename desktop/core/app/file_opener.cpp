#include "desktop/core/app/file_opener.h"

#include <QPointer>
#include <QProcess>

namespace desktop {

bool fileWasOpened(int exitCode, bool endedBySignal)
{
    // The shell reports a foreground program ended by a signal as 128 + its number; xdg-open's
    // own failures are 1 to 4.
    constexpr int signalled = 128;
    return endedBySignal || exitCode == 0 || exitCode > signalled;
}

void openWithDesktop(const QString &file, QObject *context, std::function<void(bool)> done,
                     const QString &opener)
{
    auto *process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({file});
    // The opener's own chatter is no concern of ours; its verdict is the exit code.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (auto once = std::exchange(*report, {}))
                             once(fileWasOpened(code, status == QProcess::CrashExit));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash or the like ends in finished as well
                         process->deleteLater();
                         if (auto once = std::exchange(*report, {}))
                             once(false);
                     });
    process->start();
}

} // namespace desktop
