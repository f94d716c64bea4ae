/*
 * Plays the device side of the serial line as a state machine driven by readyRead. Each byte goes
 * to the greeting or to the program part, or is dropped while a block is being written. Replies
 * leave through sendLater, which also ends the writing state, so a delay needs a running event
 * loop.
 */
#include "tools/sim/bootloader/boot_loader_simulator.h"

#include <QTextStream>
#include <QTimer>

BootLoaderSimulator::BootLoaderSimulator(BootLoaderOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    connect(&m_port, &QSerialPort::readyRead, this, &BootLoaderSimulator::onReadyRead);
}

bool BootLoaderSimulator::open(const QString &portPath, QString *error)
{
    for (auto [file, name] :
         {std::pair{&m_raw, m_options.rawFile}, std::pair{&m_image, m_options.imageFile}}) {
        // A file without a name stays closed, and record then skips it.
        if (name.isEmpty())
            continue;
        file->setFileName(name);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("%1: %2").arg(name, file->errorString());
            return false;
        }
    }
    m_port.setPortName(portPath);
    m_port.setBaudRate(QSerialPort::Baud9600);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(portPath, m_port.errorString());
        return false;
    }
    return true;
}

void BootLoaderSimulator::onReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    record(m_raw, bytes);
    int lost = 0;
    for (char byte : bytes) {
        // The state is checked for each byte because one can change it within a chunk: the byte
        // after "O" already belongs to the program.
        if (m_writing)
            ++lost;
        else if (m_receiving)
            takeProgramByte(byte);
        else
            takeGreetingByte(byte);
    }
    record(m_image, m_programBytes);
    m_programBytes.clear();
    if (lost > 0)
        QTextStream(stdout) << "lost " << lost << " bytes while writing block " << m_blocks
                            << Qt::endl;
}

void BootLoaderSimulator::takeGreetingByte(char byte)
{
    // m_previous outlives the chunk, so a "US" split over two reads is still recognised.
    if (m_previous == 'U' && byte == 'S') {
        m_greeted = true;
        sendLater(answerText("OK"));
    } else if (m_greeted && byte == 'O') {
        m_receiving = true;
        m_blockBytes = 0;
        m_blocks = 0;
        m_sum = 0;
    }
    m_previous = byte;
}

void BootLoaderSimulator::takeProgramByte(char byte)
{
    m_programBytes.append(byte);
    m_sum += quint8(byte);
    if (++m_blockBytes == blockSize)
        blockComplete();
}

void BootLoaderSimulator::blockComplete()
{
    m_blockBytes = 0;
    ++m_blocks;
    QByteArray reply;
    // 489 blocks of 128 bytes are 62592 bytes, or 0xF480.
    if (m_blocks < blockCount) {
        if (m_blocks != m_options.missingAckAfter)
            reply = answerText("K");
    } else {
        m_receiving = false;
        m_greeted = false;
        m_previous = 0;
        const quint8 sum = m_options.sum == BootLoaderOptions::Sum::Wrong ? m_sum ^ 0x20 : m_sum;
        // The sum does not pass through answerText, so silence has to be checked here.
        if (m_options.sum != BootLoaderOptions::Sum::Missing && !m_options.silent)
            reply = QByteArray(1, char(sum)) + m_options.afterSum;
    }
    // Set before sendLater, which without a delay runs the callback at once. An empty reply still
    // runs it, so a missing "K" does not leave the simulator writing.
    m_writing = m_options.answerDelayMs > 0;
    sendLater(reply, [this] { m_writing = false; });
}

QByteArray BootLoaderSimulator::answerText(const char *text) const
{
    if (m_options.silent)
        return {};
    const QByteArray bytes(text);
    return m_options.lowerCase ? bytes.toLower() : bytes;
}

void BootLoaderSimulator::sendLater(const QByteArray &bytes, std::function<void()> then)
{
    auto send = [this, bytes, then = std::move(then)] {
        // Writing ends before the answer goes out, so bytes sent in response to it are not lost.
        if (then)
            then();
        if (!bytes.isEmpty())
            m_port.write(bytes);
    };
    if (m_options.answerDelayMs > 0)
        QTimer::singleShot(m_options.answerDelayMs, Qt::PreciseTimer, this, std::move(send));
    else
        send();
}

void BootLoaderSimulator::record(QFile &file, const QByteArray &bytes)
{
    if (!file.isOpen())
        return;
    file.write(bytes);
    // Lets another process read the bytes while the simulator is still running.
    file.flush();
}
