/*
 * Runs two helper processes for serial port tests: socat, which links two pseudo-terminals, and a
 * boot loader simulator on a given port. Each constructor blocks until its helper is usable or a
 * time limit passes and records the result for isReady(), so callers check that first. The
 * simulator's received data comes back through files, its messages through standard output. Both
 * destructors end their process with stopProcess().
 */
#include "serial_line_pair.h"

#include "process_stop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

bool waitForFiles(const QStringList &paths, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        // exists() follows symbolic links, so a link counts only once the terminal behind it is
        // there.
        if (std::all_of(paths.cbegin(), paths.cend(),
                        [](const QString &p) { return QFileInfo::exists(p); }))
            return true;
        QThread::msleep(10);
    }
    return false;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, for example because it is not written yet, reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SerialLinePair::SerialLinePair(const QString &folder)
    : m_programEnd(folder + QStringLiteral("/COM3"))
    , m_deviceEnd(folder + QStringLiteral("/COM3.sim"))
{
    m_socat.setStandardErrorFile(QProcess::nullDevice());
    // raw and echo=0 make the terminals pass bytes unchanged and send none back; link= gives each
    // a fixed path in place of its changing device name.
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("-d"), QStringLiteral("-d"),
                   QStringLiteral("pty,raw,echo=0,link=%1").arg(m_programEnd),
                   QStringLiteral("pty,raw,echo=0,link=%1").arg(m_deviceEnd)});
    // A started process has not necessarily made its terminals yet, hence the second wait; it is
    // skipped when socat did not start.
    m_ready = m_socat.waitForStarted(5000) &&
              waitForFiles({m_programEnd, m_deviceEnd}, std::chrono::seconds(5));
}

SerialLinePair::~SerialLinePair()
{
    pull();
}

void SerialLinePair::pull()
{
    // Does nothing when socat has already ended, so the destructor may follow an explicit pull().
    testing_support::stopProcess(m_socat);
}

BootLoaderProcess::BootLoaderProcess(const QString &port, const QString &folder,
                                     const QStringList &switches)
    : m_rawFile(folder + QStringLiteral("/raw.bin"))
    , m_imageFile(folder + QStringLiteral("/image.bin"))
{
    const QString program =
        qEnvironmentVariable("VERIDANE_BIN_DIR") + QStringLiteral("/sim_bootloader");
    // Error output goes to the test's own, which leaves standard output to the "ready" line and
    // the later reports.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, QStringList{QStringLiteral("--port"), port, QStringLiteral("--raw"),
                                         m_rawFile, QStringLiteral("--image"), m_imageFile} +
                                 switches);
    if (!m_process.waitForStarted(5000)) {
        m_failure = program + QStringLiteral(": ") + m_process.errorString();
        return;
    }
    QDeadlineTimer deadline(std::chrono::seconds(5));
    // Waits for a whole line, as "ready" may arrive in pieces. Passing the remaining time keeps
    // each piece from starting a new five seconds; the loop also ends when the process does.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    // Takes the line out of the stream, so output() starts with what follows it.
    m_ready = m_process.readLine().trimmed() == "ready";
    if (!m_ready)
        m_failure = QStringLiteral("sim_bootloader did not report ready");
}

BootLoaderProcess::~BootLoaderProcess()
{
    testing_support::stopProcess(m_process);
}

QByteArray BootLoaderProcess::raw() const
{
    return fileContents(m_rawFile);
}

QByteArray BootLoaderProcess::image() const
{
    return fileContents(m_imageFile);
}

QByteArray BootLoaderProcess::output()
{
    // Each read returns only what is new, so the text is collected and every call gives all of it.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}
