#include "tools/sim/bootloader/boot_loader_simulator.h"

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
    for (char byte : bytes) {
        if (m_receiving)
            takeProgramByte(byte);
        else
            takeGreetingByte(byte);
    }
    record(m_image, m_programBytes);
    m_programBytes.clear();
}

void BootLoaderSimulator::takeGreetingByte(char byte)
{
    if (m_previous == 'U' && byte == 'S') {
        m_greeted = true;
        answer("OK");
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
    if (m_blocks < blockCount) {
        if (m_blocks != m_options.missingAckAfter)
            answer("K");
        return;
    }
    m_receiving = false;
    m_greeted = false;
    m_previous = 0;
    if (m_options.sum == BootLoaderOptions::Sum::Missing || m_options.silent)
        return;
    const quint8 sum = m_options.sum == BootLoaderOptions::Sum::Wrong ? m_sum ^ 0x20 : m_sum;
    m_port.write(QByteArray(1, char(sum)));
}

void BootLoaderSimulator::answer(const char *text)
{
    if (m_options.silent)
        return;
    const QByteArray bytes(text);
    m_port.write(m_options.lowerCase ? bytes.toLower() : bytes);
}

void BootLoaderSimulator::record(QFile &file, const QByteArray &bytes)
{
    if (!file.isOpen())
        return;
    file.write(bytes);
    file.flush();
}
