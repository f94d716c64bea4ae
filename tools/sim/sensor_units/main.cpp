// sim_sensor_unit: plays a climate unit (HTTP, "GET /fresh.xml") or an ozone sensor (Modbus
// RTU over TCP or one end of a serial line). Prints "ready <address>" and takes commands on
// standard input, one per line:
//   VALUES <val> <val2> <val3>   climate values as written into the answer
//   NOVAL ON|OFF                 the answer lacks val
//   ANSWER ON|OFF                off: the climate unit closes connections without an
//                                answer, the ozone sensor takes requests and keeps silent
//   OZONE <raw> / TEMP <raw>     register 0 and 1 of the ozone reply
//   BADCRC ON|OFF                the reply's CRC is wrong
//   SPLIT <n>                    the reply goes out as n bytes, then the rest 30 ms later
//   STRAY                        one stray byte in front of the next reply
// Every request received is reported on standard output: "request <hex>" or "get <path>".

#include "tools/sim/controller/serial_device_link.h"
#include "tools/sim/controller/tcp_device_link.h"
#include "tools/sim/sensor_units/sensor_unit_state.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

bool on(const QString &word)
{
    return word.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        err << "usage: sim_sensor_unit --climate PORT | --ozone-tcp PORT | --ozone-serial PATH\n";
        return 2;
    }
    ClimateState climate;
    OzoneState ozone;
    const QString kind = args[0];

    QTcpServer http;
    std::unique_ptr<DeviceLink> link;
    QByteArray pending;
    if (kind == QLatin1String("--climate")) {
        if (!http.listen(QHostAddress::LocalHost, quint16(args[1].toUInt()))) {
            err << "sim_sensor_unit: " << http.errorString() << '\n';
            return 1;
        }
        QObject::connect(&http, &QTcpServer::newConnection, &app, [&] {
            while (QTcpSocket *socket = http.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    QByteArray request =
                        socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const QByteArray path = request.split(' ').value(1);
                    out << "get " << path << Qt::endl;
                    if (!climate.answering) {
                        socket->abort();
                        return;
                    }
                    const bool found = path == "/fresh.xml";
                    const QByteArray body = found ? climateAnswer(climate) : QByteArray("no");
                    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Type: text/xml\r\nConnection: close\r\n"
                                             "Content-Length: ") +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        out << "ready tcp=" << http.serverPort() << Qt::endl;
    } else {
        if (kind == QLatin1String("--ozone-tcp"))
            link = std::make_unique<TcpDeviceLink>(quint16(args[1].toUInt()));
        else
            link = std::make_unique<SerialDeviceLink>(args[1]);
        QString error;
        if (!link->open(&error)) {
            err << "sim_sensor_unit: " << error << '\n';
            return 1;
        }
        QObject::connect(link.get(), &DeviceLink::received, &app, [&](const QByteArray &bytes) {
            pending += bytes;
            if (pending.size() < 8)
                return;
            const QByteArray request = pending.left(8);
            pending.remove(0, 8);
            out << "request " << request.toHex().toUpper() << Qt::endl;
            if (!isRegisterRequest(request) || !ozone.answering)
                return;
            QByteArray reply = registerReply(ozone);
            if (std::exchange(ozone.strayByte, false))
                reply.prepend('\x55');
            if (ozone.splitAfter > 0 && ozone.splitAfter < reply.size()) {
                link->write(reply.left(ozone.splitAfter));
                const QByteArray rest = reply.mid(ozone.splitAfter);
                QTimer::singleShot(30, &app, [&link, rest] { link->write(rest); });
            } else {
                link->write(reply);
            }
        });
        out << "ready " << link->address() << Qt::endl;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        static QByteArray lines;
        lines += QByteArray(buffer, int(n));
        for (qsizetype end = lines.indexOf('\n'); end >= 0; end = lines.indexOf('\n')) {
            const QStringList words = QString::fromUtf8(lines.left(end)).trimmed().split(' ');
            lines.remove(0, end + 1);
            const QString word = words.value(0).toUpper();
            if (word == QLatin1String("VALUES") && words.size() == 4) {
                climate.val = words[1];
                climate.val2 = words[2];
                climate.val3 = words[3];
            } else if (word == QLatin1String("NOVAL")) {
                climate.withoutVal = on(words.value(1));
            } else if (word == QLatin1String("ANSWER")) {
                climate.answering = ozone.answering = on(words.value(1));
            } else if (word == QLatin1String("OZONE")) {
                ozone.ozone = quint16(words.value(1).toUInt());
            } else if (word == QLatin1String("TEMP")) {
                ozone.temperature = quint16(words.value(1).toUInt());
            } else if (word == QLatin1String("BADCRC")) {
                ozone.badCrc = on(words.value(1));
            } else if (word == QLatin1String("SPLIT")) {
                ozone.splitAfter = words.value(1).toInt();
            } else if (word == QLatin1String("STRAY")) {
                ozone.strayByte = true;
            } else {
                err << "sim_sensor_unit: unknown command " << word << Qt::endl;
                continue;
            }
            out << "ok " << word << Qt::endl;
        }
    });
    return app.exec();
}
