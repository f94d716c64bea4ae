#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

namespace testing_support {

// sim_controller from the build's program folder (VERIDANE_BIN_DIR), started with the given
// arguments, and a client of its control channel (the line protocol of
// tools/sim/controller/control_interpreter.h). Ends the simulator when it goes.
class ControllerSim
{
public:
    // E.g. {"--tcp", "0"} or {"--serial", path}; isReady() tells whether it reported ready.
    explicit ControllerSim(const QStringList &arguments);
    ~ControllerSim();
    ControllerSim(const ControllerSim &) = delete;
    ControllerSim &operator=(const ControllerSim &) = delete;

    bool isReady() const { return m_ready; }
    QString failure() const { return m_failure; }
    quint16 tcpPort() const { return m_tcpPort; } // 0 on a serial line
    quint16 controlPort() const { return m_controlPort; }

    // Sends one control command and returns the reply: "OK ..." or "ERR ..." first, then the
    // listed lines of RECEIVED, COMMANDS, VIOLATIONS and HELP. Empty when there was none.
    QStringList command(const QString &line);
    // Sends a command that sets something; true when it was answered "OK".
    bool set(const QString &line);

private:
    bool readReady();
    QString readControlLine();

    QProcess m_process;
    QTcpSocket m_control;
    quint16 m_tcpPort = 0;
    quint16 m_controlPort = 0;
    bool m_ready = false;
    QString m_failure;
};

} // namespace testing_support
