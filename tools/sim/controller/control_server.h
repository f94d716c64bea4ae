#pragma once

#include "tools/sim/controller/control_interpreter.h"

#include <QTcpServer>

// The control channel: a line protocol (see ControlInterpreter) on 127.0.0.1, through which
// tests set what the device shows and read what it received. Any number of clients.
class ControlServer : public QObject
{
    Q_OBJECT

public:
    explicit ControlServer(ControllerSimulator &simulator, QObject *parent = nullptr);

    // Port 0 takes a free port; false with a message on failure.
    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void takeClients();
    void serve(QTcpSocket *client);

    ControlInterpreter m_interpreter;
    QTcpServer m_server;
};
