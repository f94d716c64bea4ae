#include "tools/sim/controller/serial_device_link.h"

SerialDeviceLink::SerialDeviceLink(QString path, QObject *parent)
    : DeviceLink(parent)
    , m_path(std::move(path))
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { emit received(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialDeviceLink::onError);
}

bool SerialDeviceLink::open(QString *error)
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(m_path);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(m_path, m_port.errorString());
        return false;
    }
    // A pseudo-terminal ignores the line settings and may refuse some; that is harmless.
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Bytes sent while the device was switched off never reached it.
    m_port.clear(QSerialPort::Input);
    return true;
}

void SerialDeviceLink::shutDown()
{
    m_port.close();
}

void SerialDeviceLink::write(const QByteArray &bytes)
{
    if (m_port.isOpen())
        m_port.write(bytes);
}

QString SerialDeviceLink::stateText() const
{
    return m_port.isOpen() ? QStringLiteral("open") : QStringLiteral("off");
}

QString SerialDeviceLink::address() const
{
    return QStringLiteral("serial=%1").arg(m_path);
}

void SerialDeviceLink::onError(QSerialPort::SerialPortError error)
{
    // The other end went away (socat ended): the line is gone until it is switched on again.
    if (error == QSerialPort::ResourceError && m_port.isOpen()) {
        emit event(QStringLiteral("line lost: %1").arg(m_port.errorString()));
        m_port.close();
    }
}
