/*
 * Drives a simulated sensor unit over its standard input and output, and starts the service
 * against it. The simulator reports its port once it is ready; that port goes into the device
 * entry in the program folder, and only then is the service started. Tests change the unit's
 * behaviour with commands and count the requests it reports.
 */
#pragma once

// sim_sensor_unit as a process and the service with a sensor unit, for the end-to-end tests.

#include "device_service_fixture.h"

#include <QProcess>

namespace sensor_e2e {

using device_e2e::DeviceService;

// sim_sensor_unit as a process: commands on its standard input, its reports collected.
class SensorUnitSim
{
public:
    // Blocks for up to 10 seconds until the simulator reports ready. Without that line the port
    // stays 0 and isReady() is false, so callers check it before they use the port.
    explicit SensorUnitSim(const QStringList &arguments)
    {
        m_process.setProgram(QString::fromLocal8Bit(qgetenv("VERIDANE_BIN_DIR")) +
                             QStringLiteral("/sim_sensor_unit"));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        m_ready = waitForLine(QStringLiteral("ready "), 10000);
        const QString ready = lines().filter(QStringLiteral("ready ")).value(0);
        // The port is what follows the equals sign: a line ending in =5020 gives 5020.
        m_port = quint16(ready.section(QLatin1Char('='), 1).toUInt());
    }
    ~SensorUnitSim()
    {
        // The end of its input lets the simulator finish by itself; it is killed only if it is
        // still running after 3 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool isReady() const { return m_ready; }
    quint16 port() const { return m_port; }
    bool send(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        // The reply is looked for by the command's first word in capitals: OZONE 90 waits for "ok
        // OZONE".
        const QString word = command.section(QLatin1Char(' '), 0, 0).toUpper();
        return waitForLine(QStringLiteral("ok ") + word, 5000);
    }
    QStringList lines()
    {
        // The whole output since the start is kept and split again at each call, so a line that
        // arrived in pieces is complete in a later call.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Counts whole lines that are equal to the text, whereas waitForLine() accepts the text
    // anywhere in a line.
    qsizetype count(const QString &line) { return lines().count(line); }
    bool waitForLine(const QString &start, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return !lines().filter(start).isEmpty(); }, timeoutMs);
    }

private:
    QProcess m_process;
    QString m_output;
    bool m_ready = false;
    quint16 m_port = 0;
};

class SensorUnits : public DeviceService
{
protected:
    // Devices and inputs must be in the folder already. The clock starts at the service's start
    // line, before the client connects.
    void startServiceOnly()
    {
        service = std::make_unique<testing_support::ServiceProcess>(folder.path());
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(service->waitForLine(device_e2e::started)) << service->output().toStdString();
        startedAt.start();
        ASSERT_TRUE(client.connectTo(quint16(folder.settings().messageLinkPort)));
    }

    // The ozone sensor over TCP, online with its first values.
    void startWithOzoneSensorOverTcp(SensorUnitSim &unit)
    {
        ASSERT_TRUE(unit.isReady());
        folder.addDevice(1, QStringLiteral("Ozon"), 0, QStringLiteral("127.0.0.1"), unit.port(),
                         true, 2);
        addInputs(2);
        startServiceOnly();
        // Online with the first reply, which may come before the client.
        ASSERT_TRUE(waitFor("0,Update,Value,1,0.065;", 15000)) << service->output().toStdString();
    }

    // Takes 1 to 3 inputs, as there are three units. Inputs count from 1 and the array from 0, so
    // input 2 is "Wert 2" in %.
    void addInputs(int count)
    {
        const char *units[] = {"\u00b0C", "%", "\u00b0C"};
        for (int n = 1; n <= count; ++n)
            folder.setInput(1, n, true, QStringLiteral("Wert %1").arg(n),
                            QString::fromUtf8(units[n - 1]));
    }
};

} // namespace sensor_e2e
