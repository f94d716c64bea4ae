/*
 * Starts the simulator as a child process, learns its ports from the first line it prints, and
 * then talks to it over a TCP control socket. The constructor has to go through these steps in
 * that order, and a step that fails leaves a reason in m_failure and the object not ready. After
 * that each command is one blocking write followed by reading its whole reply, so no event loop is
 * needed.
 */
#include "controller_sim.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace testing_support {

namespace {

constexpr int replyTimeoutMs = 5000;

// Picks the commands whose "OK" carries a count of further lines. Case and leading blanks do not
// matter.
bool isListing(const QString &line)
{
    static const QRegularExpression words(
        QStringLiteral("^\\s*(RECEIVED|COMMANDS|VIOLATIONS|HELP)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(line).hasMatch();
}

} // namespace

ControllerSim::ControllerSim(const QStringList &arguments)
{
    const QString program =
        qEnvironmentVariable("VERIDANE_BIN_DIR") + QStringLiteral("/sim_controller");
    // Errors go to the test's own output, which leaves standard output for the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_failure = program + QStringLiteral(": ") + m_process.errorString();
        return;
    }
    // Fills in m_controlPort, which the connection below needs.
    if (!readReady())
        return;
    m_control.connectToHost(QHostAddress::LocalHost, m_controlPort);
    m_ready = m_control.waitForConnected(5000);
    if (!m_ready)
        m_failure = QStringLiteral("control channel: ") + m_control.errorString();
}

ControllerSim::~ControllerSim()
{
    m_control.abort();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after three seconds, so a hanging simulator does not outlive the
    // test.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ControllerSim::readReady()
{
    // One deadline covers all the waits together, so partial output cannot extend the five
    // seconds.
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    static const QRegularExpression ready(
        QStringLiteral("^ready (?:tcp=(\\d+)|serial=\\S+) control=(\\d+)$"));
    const QRegularExpressionMatch match = ready.match(line);
    if (!match.hasMatch()) {
        m_failure = QStringLiteral("sim_controller did not report ready: \"%1\"").arg(line);
        return false;
    }
    // For a serial line the first group is empty, and toUInt() makes 0 of it.
    m_tcpPort = quint16(match.captured(1).toUInt());
    m_controlPort = quint16(match.captured(2).toUInt());
    return true;
}

QString ControllerSim::readControlLine()
{
    QDeadlineTimer deadline(replyTimeoutMs);
    while (!m_control.canReadLine() && m_control.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    QString line = QString::fromUtf8(m_control.readLine());
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

QStringList ControllerSim::command(const QString &line)
{
    m_control.write(line.toUtf8() + '\n');
    m_control.waitForBytesWritten(replyTimeoutMs);
    const QString head = readControlLine();
    if (head.isEmpty())
        return {};
    QStringList reply{head};
    if (isListing(line) && head.startsWith(QLatin1String("OK "))) {
        // For "OK 3" three more lines are read. Left in the socket, they would be taken for the
        // reply to the next command.
        const int count = head.mid(3).toInt();
        for (int i = 0; i < count; ++i)
            reply.append(readControlLine());
    }
    return reply;
}

bool ControllerSim::set(const QString &line)
{
    const QStringList reply = command(line);
    // Needs exactly "OK": a reply such as "OK 3" counts as false.
    return !reply.isEmpty() && reply.first() == QLatin1String("OK");
}

} // namespace testing_support
