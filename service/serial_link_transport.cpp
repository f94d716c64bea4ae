#include "service/serial_link_transport.h"

SerialLinkTransport::SerialLinkTransport(const QString &path, QObject *parent)
    : LinkTransport(parent)
{
    port_.setPortName(path);
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(inputBufferSize);
    connect(&port_, &QSerialPort::readyRead, this, &LinkTransport::bytesArrived);
    connect(&port_, &QSerialPort::aboutToClose, this, &LinkTransport::closed);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLinkTransport::portError);
}

bool SerialLinkTransport::open()
{
    if (port_.isOpen())
        return true;
    if (!port_.open(QIODevice::ReadWrite)) {
        emit debugLine(QStringLiteral("ComPort %1: %2").arg(port_.portName(), port_.errorString()));
        return false;
    }
    // A pseudo-terminal may refuse the modem lines; the link works without them.
    if (!port_.setDataTerminalReady(false) || !port_.setRequestToSend(false))
        emit debugLine(QStringLiteral("ComPort %1: DTR/RTS not set: %2")
                           .arg(port_.portName(), port_.errorString()));
    port_.clearError();
    return true;
}

void SerialLinkTransport::close()
{
    if (port_.isOpen())
        port_.close();
}

qint64 SerialLinkTransport::bytesAvailable() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray SerialLinkTransport::readAll()
{
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

bool SerialLinkTransport::write(const QByteArray &bytes)
{
    if (!port_.isOpen() || port_.write(bytes) != bytes.size())
        return false;
    port_.flush();
    return true;
}

void SerialLinkTransport::portError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    emit failed(int(error));
    // The line is gone (a pulled cable, a pseudo-terminal whose other end closed): the port is
    // closed once it has finished its own handling, and its close reports the loss.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}
