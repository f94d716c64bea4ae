/*
 * Joins the parts of the simulated device. Bytes from the link are logged and then go to the
 * settings memory while an upload runs, else to the command reader, whose commands answer()
 * serves. A timer prints the display block over the same link; onReceived() and answer() stop and
 * restart it so that its lines stay out of uploads and half-received commands. The constructor
 * just connects the parts; start() opens the link and sets the timer going.
 */
#include "tools/sim/controller/controller_simulator.h"

#include "tools/sim/controller/display_lines.h"

namespace {

constexpr char lineEnd[] = "\r\n";

} // namespace

// The flood and the settings memory are built from the members, since the parameters have been
// moved from by then. So m_state and m_link must be declared before them in the class.
ControllerSimulator::ControllerSimulator(ControllerState state, std::unique_ptr<DeviceLink> link,
                                         QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_link(std::move(link))
    , m_flood(*m_link)
    , m_settings(m_state.firmware)
{
    m_started.start();
    m_blockTimer.setInterval(defaultInterval);
    connect(&m_blockTimer, &QTimer::timeout, this, &ControllerSimulator::printBlock);
    connect(m_link.get(), &DeviceLink::received, this, &ControllerSimulator::onReceived);
    connect(m_link.get(), &DeviceLink::event, this, &ControllerSimulator::event);
}

bool ControllerSimulator::start(QString *error)
{
    // If the link does not open, the timer stays off and the caller gets the message.
    if (!m_link->open(error))
        return false;
    m_blockTimer.start();
    return true;
}

std::chrono::milliseconds ControllerSimulator::interval() const
{
    return m_blockTimer.intervalAsDuration();
}

void ControllerSimulator::setInterval(std::chrono::milliseconds interval)
{
    m_blockTimer.setInterval(interval);
}

void ControllerSimulator::setMinimumPause(std::chrono::milliseconds pause)
{
    m_commandReader.setMinimumPause(pause);
}

void ControllerSimulator::printBlock()
{
    for (const QByteArray &line : display_lines::displayBlock(m_state))
        printLine(line);
}

void ControllerSimulator::printLine(const QByteArray &line)
{
    // Line and line end go out in one write.
    m_link->write(line + lineEnd);
}

void ControllerSimulator::writeRaw(const QByteArray &bytes)
{
    m_link->write(bytes);
}

void ControllerSimulator::onReceived(const QByteArray &bytes)
{
    // Taken once, so the log, the pauses and the held time below share one arrival time.
    const auto at = sinceStart();
    m_log.addBytes(bytes, at);
    // An upload takes every byte; the display stays quiet until it ends.
    if (m_settings.receiving()) {
        const QByteArray answer = m_settings.take(bytes);
        if (!answer.isEmpty() && m_settings.answerDelayMs > 0)
            QTimer::singleShot(std::chrono::milliseconds(m_settings.answerDelayMs),
                               Qt::PreciseTimer, this, [this, answer, at] {
                                   // Adds the time from arrival to sending as measured, which can
                                   // exceed the delay that was set.
                                   m_settings.answersHeld += sinceStart() - at;
                                   writeRaw(answer);
                               });
        else if (!answer.isEmpty())
            writeRaw(answer);
        // The delay is added so that the rest still follows the first part: with 50 ms of delay,
        // the parts go out at 50 ms and at 50 ms plus cutPauseMs.
        if (const QByteArray rest = m_settings.takeLaterPart(); !rest.isEmpty())
            QTimer::singleShot(
                std::chrono::milliseconds(SettingsMemory::cutPauseMs + m_settings.answerDelayMs),
                this, [this, rest] { writeRaw(rest); });
        // take() may just have ended the upload, so the state is asked again.
        if (!m_settings.receiving()) {
            emit event(QStringLiteral("settings upload ended"));
            m_blockTimer.start();
        }
        // Upload bytes must not reach the command reader, where a data byte equal to "D" would
        // start a command.
        return;
    }
    for (const ReceivedCommand &command : m_commandReader.take(bytes, at)) {
        m_log.addCommand(command);
        emit event(
            QStringLiteral("received D%1 after a pause of %2 ms%3")
                .arg(letterText(command.letter))
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(command.pause).count())
                .arg(command.tooShort ? QStringLiteral(", too short") : QString()));
        answer(command);
    }
    // The display pauses from a "D" until the command is answered, as on the device.
    if (m_commandReader.waitingForLetter())
        m_blockTimer.stop();
    else if (!m_settings.receiving() && !m_blockTimer.isActive())
        m_blockTimer.start();
}

void ControllerSimulator::answer(const ReceivedCommand &command)
{
    // The command is in the log by now, so tests can still see it.
    if (m_state.mode == DisplayMode::Silent)
        return;
    switch (command.letter) {
    case 'V':
        printLine(m_state.firmware.toLatin1());
        break;
    case 'I':
        printLine(display_lines::memoryAnswer(m_state.memory));
        break;
    case 'L':
        m_state.memory.clear();
        break;
    case 'R':
        if (m_settings.displayBeforeDownload > 0) {
            --m_settings.displayBeforeDownload;
            printBlock();
            break;
        }
        writeRaw(m_settings.downloadText());
        break;
    case 'G':
        // No display line may come between the answers of an upload; onReceived() restarts the
        // timer when it ends.
        m_blockTimer.stop();
        writeRaw(m_settings.beginUpload());
        break;
    case 'S':
        for (const QByteArray &line : m_history.answer())
            printLine(line);
        // From here on commands get no answer until the mode is changed, for example with MODE
        // NORMAL.
        if (m_history.hangsAfterAnswer())
            m_state.mode = DisplayMode::Silent;
        break;
    default:
        break;
    }
}

std::chrono::nanoseconds ControllerSimulator::sinceStart() const
{
    return std::chrono::nanoseconds(m_started.nsecsElapsed());
}
